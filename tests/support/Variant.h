// The build variant a test program runs in. i686 is the product; the x86_64 build of the
// same sources runs the same tests where 32-bit programs cannot run. A behaviour that
// only exists on i686 (the x87 precision a host may select, stdcall name decoration)
// keeps its test there, skipped with the reason elsewhere.
#pragma once

#include <gtest/gtest.h>

#if defined(__i386__)
#define CORVEL_I686_ONLY(why) static_cast<void>(0)
#else
#define CORVEL_I686_ONLY(why) GTEST_SKIP() << "i686 only: " << why
#endif
