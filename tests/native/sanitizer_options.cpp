// Linked into the tests and their probes when they are built with the sanitizers: any finding
// ends the process with an error, so its case fails; leaks are checked at exit. ASAN_OPTIONS
// and UBSAN_OPTIONS still override these for a run by hand.
extern "C" {

const char* __asan_default_options() {
    return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:"
           "check_initialization_order=1:strict_init_order=1:strict_string_checks=1";
}

const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
}
