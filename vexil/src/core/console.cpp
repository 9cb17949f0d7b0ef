#include "vexil/console.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vexil/failure.hpp"

namespace vexil {
namespace {
void write_line(std::FILE* stream, std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    // One fwrite keeps a line whole when several threads print at once.
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}
}  // namespace

void print_line(std::string_view line) { write_line(stdout, line); }
void eprint_line(std::string_view line) { write_line(stderr, line); }

void fail(std::string_view message) {
    std::fflush(stdout);
    eprint_line(message);
    report_failure(message);
    std::_Exit(101);
}

}  // namespace vexil
