#pragma once
#include <functional>
#include <string_view>

namespace vexil {

// Shows a failure that ends the program to a user who has no terminal to read standard error in
// (a program started from the desktop's menu), and returns once it has been seen. Runs on the
// failing thread, which may be any: it decides itself what it can show from there, and shows
// nothing when it cannot.
using FailureReporter = std::function<void(std::string_view message)>;

// Installs a reporter for as long as it lives; the one installed before comes back after it.
// Without one, a failure goes to standard error only.
class FailureReporterScope {
  public:
    explicit FailureReporterScope(FailureReporter reporter);
    ~FailureReporterScope();
    FailureReporterScope(const FailureReporterScope&) = delete;
    FailureReporterScope& operator=(const FailureReporterScope&) = delete;

  private:
    FailureReporter previous_;
};

// Hands `message`, already written to standard error, to the installed reporter, if any. A
// failure reported while another one is being shown is not shown: the process is ending anyway.
void report_failure(std::string_view message);

}  // namespace vexil
