// SPDX-License-Identifier: MIT
// Every trace line reaches standard output when the callback that writes it returns, before the
// toolkit runs anything else: the shipped callbacks called in process, their output on a pipe.
#include "callbacks.h"
#include "cases.h"
#include "inprocess.h"

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// Standard output on a pipe while it lives. What the pipe holds is what was flushed: nothing
// here flushes the stream.
class PipedStdout {
  public:
    PipedStdout()
    {
        std::fflush(stdout);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            throw std::runtime_error("pipe failed");
        }
        read_ = desktop::Fd(fds[0]);
        desktop::Fd write(fds[1]);
        saved_ = desktop::Fd(::dup(1));
        ::dup2(write.get(), 1);
    }
    ~PipedStdout()
    {
        std::fflush(stdout);
        ::dup2(saved_.get(), 1);
    }
    PipedStdout(const PipedStdout&) = delete;
    PipedStdout& operator=(const PipedStdout&) = delete;

    std::string flushed()
    {
        std::string text;
        char buf[4096];
        for (ssize_t n; (n = ::read(read_.get(), buf, sizeof buf)) > 0;) {
            text.append(buf, static_cast<size_t>(n));
        }
        return text;
    }

  private:
    desktop::Fd read_, saved_;
};

struct Writer {
    const char* name;
    std::function<void()> call;
    std::string lines;
};

void PrintTo(const Writer& w, std::ostream* os)
{
    *os << w.name;
}

class Flush : public testing::TestWithParam<Writer> {};

} // namespace

TEST_P(Flush, EveryLineIsOnStandardOutputWhenItsCallbackReturns)
{
    inprocess::freshWindow();
    PipedStdout out;
    GetParam().call();
    EXPECT_EQ(out.flushed(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, Flush,
    testing::Values(Writer{"Reshape", [] { reshape(200, 100); }, "reshape() called...\n"},
                    Writer{"Display", [] { display(); }, "display() called...\n"},
                    Writer{"LeftPress", [] { mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 10, 20); },
                           cases::clickLine({10, 20}) + "\n"},
                    Writer{"ArrowKey", [] { special(GLUT_KEY_UP, 12, 34); },
                           "12 34 \nup key pressed\n"},
                    Writer{"FunctionKey", [] { special(GLUT_KEY_F1, 0, 0); }, "0 0 \n"}),
    [](const testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

// On a pipe, as under ctest, standard output is fully buffered: only a flush moves a line on.
// Set here so that the test says the same when run from a terminal, where it would be line
// buffered.
int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
