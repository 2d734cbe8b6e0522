// A shared library that loads but exports neither plug-in entry point.
extern "C" __attribute__((visibility("default"))) int FixtureUnrelatedFunction() { return 7; }
