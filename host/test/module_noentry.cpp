// A shared object that lacks the module entry point.
extern "C" int kestrio_not_the_entry() { return 0; }
