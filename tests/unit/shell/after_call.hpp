#pragma once
// A step of a test run inside the code under test, right after one of its system calls: to put
// what another process or thread might do at exactly that point.
#include <functional>

namespace shell::testing {

enum class Call { Mkostemp, Linkat };

// While it lives, `step` runs right after every successful `call` made in this process, on the
// calling thread. One at a time; made and dropped while no other thread makes that call.
class AfterCall {
  public:
    AfterCall(Call call, std::function<void()> step);
    ~AfterCall();
    AfterCall(const AfterCall&) = delete;
    AfterCall& operator=(const AfterCall&) = delete;

  private:
    Call call_;
    std::function<void()> step_;
};

}  // namespace shell::testing
