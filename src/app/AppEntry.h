#pragma once

// The program's entry.
class AppEntry {
public:
    AppEntry() = default;

    // Claims the documents folder for this process (a lock held until it ends) and sets the
    // process-wide signal dispositions. False, after a console line, when another running
    // program holds the folder: the caller then ends without reading or writing any of it.
    // Main thread, first thing, before any window or thread exists.
    static bool PrepareProcess();

    // Hands the process arguments to the application main loop, which loads the main interface
    // file (it names and creates the application delegate), and returns the application's exit
    // status when it ends. Main thread; once per process.
    static int Main(int argc, char* argv[]);
};

// Makes the program's registered classes known by name, so interface files can create them.
// Idempotent; any thread.
void RegisterApplicationClasses();
