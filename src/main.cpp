#include "core/AppEntry.h"

int main(int argc, char* argv[]) { return AppEntry::Main(argc, argv); }
