#pragma once
// Captures what the process writes to standard output while a test runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace kestrel::testing {

class StdoutCapture {
  public:
    StdoutCapture() { ::testing::internal::CaptureStdout(); }
    ~StdoutCapture() { (void)lines(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Ends the capture (at the first call) and gives the lines written meanwhile.
    const std::vector<std::string>& lines() {
        if (!done_) {
            done_ = true;
            std::istringstream text(::testing::internal::GetCapturedStdout());
            for (std::string line; std::getline(text, line);) lines_.push_back(line);
        }
        return lines_;
    }

    // The captured lines that begin with `prefix`, in order.
    std::vector<std::string> lines_starting(std::string_view prefix) {
        std::vector<std::string> found;
        std::ranges::copy_if(lines(), std::back_inserter(found),
                             [&](const std::string& l) { return l.starts_with(prefix); });
        return found;
    }

  private:
    bool done_ = false;
    std::vector<std::string> lines_;
};

}  // namespace kestrel::testing
