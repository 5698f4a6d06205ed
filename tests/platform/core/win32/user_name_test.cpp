// GetUserNameA as Windows gives it: the length with the terminating zero, and a buffer too small
// refused with the length it would need.
#include <windows.h>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <string>

TEST(UserName, TheAccountsNameWithItsLengthAndABufferTooSmallRefused)
{
    const passwd* me = getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    const std::string login = me->pw_name;
    const DWORD needed = static_cast<DWORD>(login.size() + 1);

    char name[256];
    DWORD size = sizeof(name);
    ASSERT_TRUE(GetUserNameA(name, &size));
    EXPECT_EQ(name, login);
    EXPECT_EQ(size, needed);

    const DWORD kSmall[] = {0, needed - 1};
    for (const DWORD given : kSmall) {
        char small[256] = "untouched";
        size = given;
        EXPECT_FALSE(GetUserNameA(small, &size)) << given;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(size, needed);
        EXPECT_STREQ(small, "untouched");
    }
    size = 0;
    EXPECT_FALSE(GetUserNameA(nullptr, &size));
    EXPECT_EQ(size, needed);
    EXPECT_FALSE(GetUserNameA(name, nullptr));
}
