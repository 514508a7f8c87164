#pragma once

// The program's entry.
class AppEntry {
public:
    AppEntry() = default;

    // Hands the process arguments to the application main loop, which loads the main interface
    // file (it names and creates the application delegate), and returns the application's exit
    // status when it ends. Main thread; once per process.
    static int Main(int argc, char* argv[]);
};

// Makes the program's registered classes known by name, so interface files can create them.
// Idempotent; any thread.
void RegisterApplicationClasses();
