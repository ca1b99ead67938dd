#pragma once
// Contracts that run: what a caller must do (call from the right thread, pass what a function
// takes), checked where a comment would only say it. A broken contract is a fault in the
// program, not in its input: the check writes what was broken and where on standard error, and
// aborts. Test builds keep every check (SEGDRAW_CHECK_CONTRACTS, which CMake defines with the
// tests); a build for users leaves them out. Free of Qt.

namespace platform::Contracts {

[[noreturn]] void Broken(const char* rule, const char* file, int line) noexcept;

} // namespace platform::Contracts

#ifdef SEGDRAW_CHECK_CONTRACTS
#define SEGDRAW_CONTRACT(condition, rule)                                                          \
    ((condition) ? void(0) : ::platform::Contracts::Broken(rule, __FILE__, __LINE__))
#else
#define SEGDRAW_CONTRACT(condition, rule) ((void)sizeof(!(condition)))
#endif
