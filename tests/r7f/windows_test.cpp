// Desktop glue without a display: Latin-1 to UTF-8, the embedded resources
// compiled into this program, and the mobile hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "r7f/android.h"
#include "r7f/debug.h"
#include "r7f/windows.h"
#include "tests/support/r7f_test_env.h"

namespace {
// These tests call the desktop helpers directly and need neither a window nor a display. Text
// conversion is checked against exact output bytes and tight buffer sizes, and embedded resources
// by looking them up under their names. The debug log and the platform hooks are checked for
// having no effect beyond creating an empty file.
struct TextCase {
    const char *text;
    int size;
    const char *want;
};

TEST(Latin1ToUtf8, EncodesEveryByteAsOneCharacter)
{
    // Bytes from 0x80 up become two bytes: 0xE9 gives 0xC3 0xA9. With the terminator that needs 3
    // bytes, so a size of 2 yields an empty string rather than half a character.
    const TextCase cases[] = {
        {"plain", 64, "plain"},
        {"caf\xE9", 64, "caf\xC3\xA9"},
        {"\xE9", 1, ""},
        {"\xE9", 2, ""},
        {"\xE9", 3, "\xC3\xA9"},
        {"ab\xFF", 4, "ab"},
        {"ab\xFF", 5, "ab\xC3\xBF"},
        {"\x80\xA0", 64, "\xC2\x80\xC2\xA0"},
        {"truncate me", 5, "trun"},
        {"", 8, ""},
    };
    for (const TextCase &c : cases) {
        char buffer[64];
        // The buffer holds no zero byte beforehand, so the terminator the comparison stops at must
        // have been written by the call.
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(r7f_windows_text_to_utf8(c.text, buffer, c.size), buffer);
        EXPECT_STREQ(buffer, c.want) << "text \"" << c.text << "\" size " << c.size;
    }
}

TEST(Latin1ToUtf8, BufferWithoutRoomIsLeftAlone)
{
    char buffer[4] = "abc";
    // A size of 0 leaves no room even for a terminator, so the old text must survive.
    EXPECT_EQ(r7f_windows_text_to_utf8("x", buffer, 0), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(r7f_windows_text_to_utf8("x", nullptr, 4), nullptr);
    EXPECT_STREQ(r7f_windows_text_to_utf8(nullptr, buffer, 4), "");
}

TEST(EmbeddedResources, TheProgramsIconIsCompiledIn)
{
    size_t size = 0;
    const unsigned char *png = r7f_find_embedded_resource("allegro_icon", &size);
    ASSERT_NE(png, nullptr);
    // The size is asserted first because the next check reads eight bytes, the PNG signature.
    ASSERT_GT(size, 8u);
    EXPECT_EQ(std::memcmp(png, "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(r7f_find_embedded_resource("no such icon", &size), nullptr);
    EXPECT_EQ(r7f_find_embedded_resource(nullptr, &size), nullptr);
}

TEST(EmbeddedResources, RegistrationIsLookedUpByName)
{
    // The lookup must return this very address, so the bytes are not copied. The array is static
    // to outlive the test, as the registration is not undone here.
    static const unsigned char bytes[] = {1, 2, 3};
    ASSERT_TRUE(r7f_register_embedded_resource("test bytes", bytes, sizeof(bytes)));
    size_t size = 0;
    EXPECT_EQ(r7f_find_embedded_resource("test bytes", &size), bytes);
    EXPECT_EQ(size, 3u);
    EXPECT_FALSE(r7f_register_embedded_resource(nullptr, bytes, 3));
    r7f_set_windows_icon("allegro_icon"); // no display: nothing to do
}

TEST(DebugLog, FileIsCreatedAndMessagesAreDropped)
{
    std::string name = (r7f_test::scratch->root / "debug.log").string();
    ASSERT_TRUE(r7f_open_debug_log(name.c_str()));
    EXPECT_NE(r7f_debug_file, nullptr);
    r7f_debug_message("value %d", 5);
    r7f_close_debug_log();
    EXPECT_EQ(r7f_debug_file, nullptr);
    FILE *file = std::fopen(name.c_str(), "r");
    ASSERT_NE(file, nullptr);
    // The message sent above must not be in the file: the first read already hits the end.
    EXPECT_EQ(std::fgetc(file), EOF);
    std::fclose(file);
    // Closing again with no log open must be harmless.
    r7f_close_debug_log();
    EXPECT_FALSE(r7f_open_debug_log((r7f_test::scratch->root / "missing" / "x.log").c_str()));
}

TEST(PlatformHooks, DoNothingOnTheDesktop)
{
    // None of these calls returns anything to check, so the test passes by getting through them.
    r7f_android_support_helper();
    r7f_open_edit_box();
    r7f_show_soft_keyboard();
    r7f_open_url(nullptr);
    r7f_open_url("-not-an-option");
    SUCCEED();
}
} // namespace
