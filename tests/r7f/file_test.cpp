/*
 * Exercises the r7f file helpers: file sizes, floats stored as counted text, length-prefixed
 * strings, and the recursive scan and removal of directories. The format tests write into a
 * memory_file, compare its bytes and read them back, often through a second memory_file. The rest
 * use real files below a temporary directory that the File fixture creates and deletes around each
 * test. Directory extends that fixture with a small tree, and its scan tests collect the
 * callback's reports in a scanned object passed along as user data.
 */
#include "r7f/file.h"
#include "r7f/owned.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_memfile.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using file_ptr = r7f_owned<ALLEGRO_FILE, al_fclose>;

// An in-memory file over bytes the test owns, so what was written can be
// compared byte for byte.
struct memory_file {
    // The open file works directly on this string's buffer, so the string must not be resized or
    // replaced meanwhile. It is declared before the file because members are destroyed in reverse
    // order: the file closes while the buffer still exists.
    std::string bytes;
    file_ptr file;

    // The length of the content is the whole room the file has. Writing tests pass that many zero
    // bytes, and a write past them fails.
    memory_file(std::string content, const char *mode) : bytes(std::move(content))
    {
        file.reset(al_open_memfile(bytes.data(), static_cast<int64_t>(bytes.size()), mode));
    }
    // The bytes before the file's current position.
    std::string written() const { return bytes.substr(0, static_cast<size_t>(al_ftell(file.get()))); }
};

// The length as stored in front of a string: two bytes, low byte first. 32767 gives FF 7F, and -1
// gives FF FF.
std::string length_field(int length)
{
    return std::string{static_cast<char>(length & 0xff), static_cast<char>((length >> 8) & 0xff)};
}

void write_file(const fs::path &path, const std::string &content)
{
    // Binary mode keeps line endings as they are. The stream is a temporary, so the file is
    // complete and closed when this statement ends.
    std::ofstream(path, std::ios::binary) << content;
}

class File : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(al_init()); }

    // A fresh directory per test, removed afterwards whatever happened.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "r7f-file-XXXXXX").string();
        // mkdtemp replaces the six X's in place, which is why it gets the string's own writable
        // buffer; afterwards pattern holds the real name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        std::error_code error;
        // The overload with an error code does not throw, so a failed cleanup cannot end the test
        // run.
        fs::remove_all(root, error);
    }

    fs::path root;
};

TEST_F(File, SizeOfFiles)
{
    struct Case {
        std::string name;
        size_t bytes;
    };
    const Case cases[] = {{"empty", 0}, {"five", 5}, {"thousand", 1000}};
    for (const Case &c : cases) {
        write_file(root / c.name, std::string(c.bytes, 'x'));
        EXPECT_EQ(r7f_file_size((root / c.name).c_str()), static_cast<int32_t>(c.bytes))
            << "file: " << c.name;
    }
    // A missing file and a null name give 0, the same answer as an empty file; the caller cannot
    // tell them apart from the size.
    EXPECT_EQ(r7f_file_size((root / "missing").c_str()), 0);
    EXPECT_EQ(r7f_file_size(nullptr), 0);
}

TEST_F(File, SizeAboveTwoGigabytesSaturates)
{
    // A sparse file: the size is real, the disk space is not used.
    const fs::path big = root / "big";
    // resize_file needs an existing file, so an empty one is made first.
    write_file(big, "");
    // 3 << 30 is 3221225472, above the INT32_MAX of 2147483647. Cut down to 32 bits it would turn
    // into -1073741824, so the size has to be clamped instead.
    fs::resize_file(big, 3ull << 30);
    EXPECT_EQ(r7f_file_size(big.c_str()), INT32_MAX);
}

// The stored form is one byte with the length of the text, followed by the text itself without a
// terminating zero.
TEST_F(File, FloatIsWrittenAsLengthAndSixDecimals)
{
    struct Case {
        float value;
        std::string want_text;
    };
    const Case cases[] = {
        {1.5f, "1.500000"},    {0.0f, "0.000000"},
        {-2.25f, "-2.250000"}, {100.0f, "100.000000"},
        {0.1f, "0.100000"},    {3.40282347e38f, "340282346638528859811704183484516925440.000000"},
    };
    for (const Case &c : cases) {
        // The longest text here has 39 digits, a point and 6 decimals, 46 characters, so with its
        // length byte it fits in 64.
        memory_file out(std::string(64, '\0'), "w");
        ASSERT_TRUE(out.file);
        EXPECT_TRUE(r7f_fwrite_float(out.file.get(), c.value)) << "value: " << c.value;
        EXPECT_EQ(out.written(), static_cast<char>(c.want_text.size()) + c.want_text) << "value: " << c.value;
    }
}

TEST_F(File, FloatOnePointFiveTakesNineBytesAndReadsBack)
{
    // One length byte and the eight characters of "1.500000" fill the buffer exactly; one extra
    // byte, such as a terminator, would not fit.
    memory_file out(std::string(9, '\0'), "w");
    ASSERT_TRUE(r7f_fwrite_float(out.file.get(), 1.5f));
    EXPECT_EQ(al_ftell(out.file.get()), 9);

    memory_file in(out.bytes, "r");
    EXPECT_EQ(r7f_fread_float(in.file.get()), 1.5f);
    // Reading must stop where writing stopped, or the next field in a file would be read from the
    // wrong place.
    EXPECT_EQ(al_ftell(in.file.get()), 9);
}

TEST_F(File, FloatsRoundTripToSixDecimals)
{
    // 1e-7 is the value that gets lost: six decimals write it as 0.000000, and the 0 that comes
    // back is still within the tolerance below.
    const float values[] = {0.0f,         1.0f,  -1.0f,          0.5f,           123.456f,
                            -98765.4321f, 1e-7f, 3.40282347e38f, -3.40282347e38f};
    memory_file out(std::string(1024, '\0'), "w");
    for (float value : values) {
        ASSERT_TRUE(r7f_fwrite_float(out.file.get(), value)) << "value: " << value;
    }
    memory_file in(out.bytes, "r");
    for (float value : values) {
        // Six decimals keep what a float holds down to 5e-7, relative 1e-7.
        EXPECT_NEAR(r7f_fread_float(in.file.get()), value, 5e-7 + std::abs(value) * 1e-7)
            << "value: " << value;
    }
    // What follows is the zero filling of the buffer. It reads as length 0, an empty text, and so
    // gives 0.
    EXPECT_EQ(r7f_fread_float(in.file.get()), 0.0f) << "past the last float";
}

TEST_F(File, FloatWriteReportsAFullFile)
{
    // Four bytes hold the length and three of the eight characters, so the write begins but cannot
    // be completed.
    memory_file out(std::string(4, '\0'), "w");
    EXPECT_FALSE(r7f_fwrite_float(out.file.get(), 1.5f));
    EXPECT_FALSE(r7f_fwrite_float(nullptr, 1.5f));
}

// Unreadable input gives 0 and no separate error, so a caller cannot tell it from a stored zero.
TEST_F(File, FloatReadingOddInput)
{
    struct Case {
        std::string bytes;
        float want;
    };
    // The literals are split after the length because a hex escape runs on through all following
    // hex digits: "\x03abc" would be one overlong escape, not a length and three letters.
    const Case cases[] = {
        {std::string(1, '\0'), 0.0f}, // an empty text
        {"\x08"
         "1.5",
         0.0f}, // cut off before its eight characters
        {"\x06"
         "  +2.5",
         2.5f}, // read like atof: blanks and a plus sign
        {"\x06"
         "1.5xyz",
         1.5f}, // the number ends where its characters end
        {"\x03"
         "abc",
         0.0f}, // no number at all
        {"\x04"
         "-0.5",
         -0.5f},
        {"\x03"
         "1e3",
         1000.0f},
    };
    for (const Case &c : cases) {
        memory_file in(c.bytes, "r");
        EXPECT_EQ(r7f_fread_float(in.file.get()), c.want) << "input: " << testing::PrintToString(c.bytes);
    }
    // No length byte at all: the file is at its end.
    memory_file ended(std::string(1, 'x'), "r");
    // Reading the only byte puts the file at its end, so the next call finds no length byte.
    al_fgetc(ended.file.get());
    EXPECT_EQ(r7f_fread_float(ended.file.get()), 0.0f);
    EXPECT_EQ(r7f_fread_float(nullptr), 0.0f);
}

TEST_F(File, StringsAreLengthPrefixed)
{
    struct Case {
        const char *text;
        std::string want_bytes;
    };
    // 32767 is the largest value a signed 16-bit length can hold. The string must outlive the
    // table below, which keeps a pointer into it.
    const std::string longest(32767, 'q');
    const Case cases[] = {
        {"hello", length_field(5) + "hello"},
        {"", length_field(0)},
        {nullptr, length_field(0)},
        {"a b\tc", length_field(5) + "a b\tc"},
        {longest.c_str(), length_field(32767) + longest},
    };
    for (const Case &c : cases) {
        // The label is shortened to keep the 32767 characters out of messages, and null is
        // replaced because a std::string cannot be built from it.
        const std::string label = c.text ? std::string(c.text).substr(0, 20) : "(null)";
        memory_file out(std::string(40000, '\0'), "w");
        EXPECT_TRUE(r7f_save_string_f(out.file.get(), c.text)) << "text: " << label;
        EXPECT_EQ(out.written(), c.want_bytes) << "text: " << label;

        // The extra text after the string would show up in the result or in the position if the
        // reader took more than the length allows.
        memory_file in(out.written() + "tail", "r");
        char *got = r7f_load_string_f(in.file.get());
        ASSERT_NE(got, nullptr) << "text: " << label;
        // Null and "" are both stored as length 0, so the difference is lost and both come back as
        // an empty text.
        EXPECT_EQ(std::string(got), c.text ? c.text : "") << "text: " << label;
        // The loader hands over memory that the caller releases with free.
        std::free(got);
        EXPECT_EQ(al_ftell(in.file.get()), static_cast<int64_t>(c.want_bytes.size())) << "text: " << label;
    }
}

TEST_F(File, NullStringReadsBackAsEmptyTextEvenAtTheEnd)
{
    // The two bytes of the length fill the file, so the reader is already at the end when it comes
    // to the text. Having no characters to read there must not count as a failure.
    memory_file out(std::string(2, '\0'), "w");
    ASSERT_TRUE(r7f_save_string_f(out.file.get(), nullptr));
    memory_file in(out.bytes, "r");
    char *got = r7f_load_string_f(in.file.get());
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "");
    std::free(got);
}

TEST_F(File, StringTooLongForItsLengthIsNotWritten)
{
    // One character more than fits: 32768 in 16 bits would read back as -32768, a length the
    // loader rejects.
    const std::string too_long(32768, 'z');
    memory_file out(std::string(40000, '\0'), "w");
    // A valid string goes first so that the position after the refusal, still 7, shows that not
    // even the length was written.
    ASSERT_TRUE(r7f_save_string_f(out.file.get(), "first"));
    EXPECT_FALSE(r7f_save_string_f(out.file.get(), too_long.c_str()));
    EXPECT_EQ(out.written(), length_field(5) + "first") << "nothing of the long text may be written";
}

TEST_F(File, StringWriteReportsAFullFile)
{
    struct Case {
        size_t room;
        const char *text;
    };
    // The rooms fail at different points: 1 is too small for the length, 3 leaves space for one
    // character, and 4 is a single byte short of the 5 that "abc" needs.
    const Case cases[] = {{1, nullptr}, {1, "abc"}, {3, "abc"}, {4, "abc"}};
    for (const Case &c : cases) {
        memory_file out(std::string(c.room, '\0'), "w");
        EXPECT_FALSE(r7f_save_string_f(out.file.get(), c.text))
            << "room: " << c.room << " text: " << (c.text ? c.text : "(null)");
    }
    EXPECT_FALSE(r7f_save_string_f(nullptr, "abc"));
}

// Null means damaged or missing data, while a stored empty string gives "". Callers rely on that
// difference, so a bad length must not turn into an empty text.
TEST_F(File, DamagedStringsReadAsNull)
{
    struct Case {
        std::string name;
        std::string bytes;
    };
    const Case cases[] = {
        {"one byte of the length", std::string(1, '\x05')},     {"negative length", length_field(-1) + "abc"},
        {"most negative length", length_field(-32768) + "abc"}, {"text cut off", length_field(10) + "abc"},
        {"text cut off by one", length_field(4) + "abc"},
    };
    for (const Case &c : cases) {
        memory_file in(c.bytes, "r");
        char *got = r7f_load_string_f(in.file.get());
        EXPECT_EQ(got, nullptr) << "case: " << c.name;
        // free accepts null, so this line matters only if a text was returned against expectation.
        std::free(got);
    }
    EXPECT_EQ(r7f_load_string_f(nullptr), nullptr);
}

TEST_F(File, StringsFollowEachOtherInAFile)
{
    const fs::path path = root / "strings.dat";
    const char *texts[] = {"alpha", nullptr, "", "omega"};
    {
        file_ptr out(al_fopen(path.c_str(), "wb"));
        ASSERT_TRUE(out);
        for (const char *text : texts) {
            ASSERT_TRUE(r7f_save_string_f(out.get(), text));
        }
        ASSERT_TRUE(r7f_fwrite_float(out.get(), -7.25f));
    }
    file_ptr in(al_fopen(path.c_str(), "rb"));
    ASSERT_TRUE(in);
    for (const char *text : texts) {
        char *got = r7f_load_string_f(in.get());
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, text ? text : "");
        std::free(got);
    }
    EXPECT_EQ(r7f_fread_float(in.get()), -7.25f);
    // The stored null string read back as "" above; here there is no length left to read, so the
    // answer is null.
    EXPECT_EQ(r7f_load_string_f(in.get()), nullptr) << "past the end";
}

// Directory scanning: what the callback was told, in order.
struct scanned {
    std::vector<std::pair<std::string, bool>> entries;

    // Static, so that it can be passed as a plain function pointer; data must point to a scanned
    // object. The name is copied into a std::string and need not outlive the call.
    static void record(const char *name, bool is_directory, void *data)
    {
        static_cast<scanned *>(data)->entries.emplace_back(name, is_directory);
    }
    // A set forgets order and repeats, so tests that care about duplicates also compare the number
    // of entries.
    std::set<std::pair<std::string, bool>> as_set() const { return {entries.begin(), entries.end()}; }
    size_t position(const std::string &name) const
    {
        // Returns the index of the first match, or entries.size() for a name that was not
        // reported; the tests compare with that size to ask whether an entry is there.
        for (size_t i = 0; i < entries.size(); i++) {
            if (entries[i].first == name) {
                return i;
            }
        }
        return entries.size();
    }
};

class Directory : public File {
protected:
    void SetUp() override
    {
        // A failed assertion leaves only the function it is in. Without this wrapper a failed base
        // SetUp would leave root empty, and the tree would be built in the working directory.
        ASSERT_NO_FATAL_FAILURE(File::SetUp());
        top = root / "top";
        fs::create_directories(top / "sub" / "inner");
        fs::create_directories(top / "empty");
        write_file(top / "a.txt", "a");
        write_file(top / "sub" / "b.txt", "bb");
        write_file(top / "sub" / "inner" / "c.txt", "ccc");
    }
    std::string name(const fs::path &path) const { return path.string(); }

    fs::path top;
};

TEST_F(Directory, ScanReportsEveryEntryWithItsKind)
{
    scanned got;
    ASSERT_TRUE(r7f_scan_files(top.c_str(), scanned::record, false, &got));
    // Names come back with the scanned path in front, and top itself is not reported, which leaves
    // six entries.
    const std::set<std::pair<std::string, bool>> want = {
        {name(top / "a.txt"), false},        {name(top / "empty"), true},
        {name(top / "sub"), true},           {name(top / "sub" / "b.txt"), false},
        {name(top / "sub" / "inner"), true}, {name(top / "sub" / "inner" / "c.txt"), false},
    };
    EXPECT_EQ(got.as_set(), want);
    EXPECT_EQ(got.entries.size(), want.size()) << "each entry once";
}

TEST_F(Directory, ScanReportsDirectoriesBeforeTheirContents)
{
    scanned got;
    ASSERT_TRUE(r7f_scan_files(top.c_str(), scanned::record, false, &got));
    for (const auto &[entry, is_directory] : got.entries) {
        const fs::path parent = fs::path(entry).parent_path();
        // Direct children of top are skipped: their parent is not in the list, and position()
        // would place it after everything.
        if (parent != top) {
            EXPECT_LT(got.position(parent.string()), got.position(entry)) << "entry: " << entry;
        }
    }
}

TEST_F(Directory, ScanTakesNamesWithTrailingSlashes)
{
    scanned plain;
    scanned slashed;
    ASSERT_TRUE(r7f_scan_files(top.c_str(), scanned::record, false, &plain));
    ASSERT_TRUE(r7f_scan_files((top.string() + "/").c_str(), scanned::record, false, &slashed));
    ASSERT_TRUE(r7f_scan_files((top.string() + "//").c_str(), scanned::record, false, &slashed));
    // Two scans went into the same object, hence the factor 2. The equal sets show that the
    // trailing slashes do not end up in the reported names.
    EXPECT_EQ(slashed.entries.size(), 2 * plain.entries.size());
    EXPECT_EQ(slashed.as_set(), plain.as_set());
}

TEST_F(Directory, ScanRefusesWhatIsNotADirectory)
{
    struct Case {
        std::string name;
        bool subdirectory;
    };
    // The flag marks a call as a recursive step. In such a step "." and ".." are refused, with or
    // without a slash, as descending into them would never end.
    const Case cases[] = {
        {name(root / "missing"), false},  {name(top / "a.txt"), false},
        {name(top / "sub" / "."), true},  {name(top / "sub" / ".") + "/", true},
        {name(top / "sub" / ".."), true}, {name(top / "sub" / "..") + "/", true},
    };
    for (const Case &c : cases) {
        scanned got;
        EXPECT_FALSE(r7f_scan_files(c.name.c_str(), scanned::record, c.subdirectory, &got))
            << "name: " << c.name;
        // The refusal has to come before the first callback, so that a caller does not act on part
        // of a scan.
        EXPECT_TRUE(got.entries.empty()) << "name: " << c.name;
    }
    scanned got;
    EXPECT_FALSE(r7f_scan_files(nullptr, scanned::record, false, &got));
    EXPECT_FALSE(r7f_scan_files(top.c_str(), nullptr, false, &got));
}

TEST_F(Directory, ScanOfDotIsAllowedAtTheTop)
{
    // Only a recursive step must not descend into "." or "..": a caller may
    // well scan "some/dir/.".
    scanned got;
    EXPECT_TRUE(r7f_scan_files((top / "sub" / ".").c_str(), scanned::record, false, &got));
    // The three are b.txt, inner and inner/c.txt.
    EXPECT_EQ(got.entries.size(), 3u);
}

TEST_F(Directory, ScanTakesNamesLongerThan1023Characters)
{
    fs::path deep = top;
    for (int i = 0; i < 12; i++) {
        // Twelve names of 100 characters, each with a separator, add 1212 characters to the path,
        // while a single name stays below the usual limit of 255.
        deep /= std::string(100, static_cast<char>('a' + i));
    }
    fs::create_directories(deep);
    write_file(deep / "leaf.txt", "leaf");
    ASSERT_GT(deep.string().size(), 1023u);

    scanned got;
    ASSERT_TRUE(r7f_scan_files(top.c_str(), scanned::record, false, &got));
    // Here the long name is built up by the recursion; the second scan below is given it as its
    // starting point.
    EXPECT_NE(got.position(name(deep / "leaf.txt")), got.entries.size());

    scanned inside;
    ASSERT_TRUE(r7f_scan_files(deep.c_str(), scanned::record, false, &inside));
    ASSERT_EQ(inside.entries.size(), 1u);
    EXPECT_EQ(inside.entries[0], std::make_pair(name(deep / "leaf.txt"), false));
}

TEST_F(Directory, ScanDoesNotFollowSymbolicLinks)
{
    const fs::path outside = root / "outside";
    fs::create_directories(outside / "deeper");
    write_file(outside / "precious.txt", "keep");
    fs::create_directory_symlink(outside, top / "sub" / "link");
    // A link back up would make a followed scan run forever.
    fs::create_directory_symlink(top, top / "sub" / "loop");

    scanned got;
    ASSERT_TRUE(r7f_scan_files(top.c_str(), scanned::record, false, &got));
    // The six entries of the tree plus the two links themselves.
    EXPECT_EQ(got.entries.size(), 8u);
    EXPECT_NE(got.position(name(top / "sub" / "link")), got.entries.size());
    for (const auto &[entry, is_directory] : got.entries) {
        // The added slash lets the link's own entry pass and catches entries from beyond it.
        EXPECT_EQ(entry.find(name(top / "sub" / "link") + "/"), std::string::npos) << "entry: " << entry;
        EXPECT_EQ(entry.find(name(top / "sub" / "loop") + "/"), std::string::npos) << "entry: " << entry;
        if (entry.ends_with("link") || entry.ends_with("loop")) {
            EXPECT_FALSE(is_directory) << "entry: " << entry;
        }
    }
}

TEST_F(Directory, RemoveTakesTheWholeTree)
{
    EXPECT_TRUE(r7f_remove_directory(top.c_str()));
    EXPECT_FALSE(fs::exists(top));
    EXPECT_TRUE(fs::exists(root)) << "the parent stays";
}

TEST_F(Directory, RemoveReportsSuccessWhateverTheDirectoryHeld)
{
    struct Case {
        std::string layout;
        std::vector<std::string> files;
        std::vector<std::string> directories;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"only files", {"x", "y", "z"}, {}},
        {"only directories", {}, {"d1", "d2/d3"}},
        {"both", {"x", "d1/y", "d2/d3/z"}, {"d1", "d2/d3"}},
    };
    for (const Case &c : cases) {
        const fs::path where = root / "case";
        fs::create_directory(where);
        for (const std::string &d : c.directories) {
            // Nested names such as "d2/d3" create the directories on the way too, so the removal
            // has more than one level to clear.
            fs::create_directories(where / d);
        }
        for (const std::string &f : c.files) {
            fs::create_directories((where / f).parent_path());
            write_file(where / f, f);
        }
        EXPECT_TRUE(r7f_remove_directory(where.c_str())) << "layout: " << c.layout;
        EXPECT_FALSE(fs::exists(where)) << "layout: " << c.layout;
        std::error_code error;
        // If the removal failed, the leftovers are cleared here so that they do not mix with the
        // next layout under the same name.
        fs::remove_all(where, error);
    }
}

TEST_F(Directory, RemoveTakesATrailingSlash)
{
    EXPECT_TRUE(r7f_remove_directory((top.string() + "/").c_str()));
    EXPECT_FALSE(fs::exists(top));
}

// Removal must delete a link by its own name. Going through it would empty a directory outside the
// tree, and the dangling link shows that the target need not exist.
TEST_F(Directory, RemoveRemovesLinksNotWhatTheyPointTo)
{
    const fs::path outside = root / "outside";
    fs::create_directories(outside / "deeper");
    write_file(outside / "precious.txt", "keep");
    write_file(outside / "deeper" / "also.txt", "keep");
    fs::create_directory_symlink(outside, top / "sub" / "link");
    fs::create_symlink(outside / "precious.txt", top / "file-link");
    fs::create_symlink(root / "nowhere", top / "dangling");

    EXPECT_TRUE(r7f_remove_directory(top.c_str()));
    // symlink_status looks at the name itself, so a link left behind under it would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
    EXPECT_TRUE(fs::exists(outside / "precious.txt"));
    EXPECT_TRUE(fs::exists(outside / "deeper" / "also.txt"));
}

TEST_F(Directory, RemoveRefusesWhatIsNotADirectory)
{
    const fs::path link = root / "link-to-top";
    fs::create_directory_symlink(top, link);
    struct Case {
        std::string name;
    };
    // The link does lead to a directory, but it is refused like a file: removing through it would
    // delete the contents of top.
    const Case cases[] = {{""}, {"/"}, {"//"}, {name(root / "missing")}, {name(top / "a.txt")}, {name(link)}};
    for (const Case &c : cases) {
        EXPECT_FALSE(r7f_remove_directory(c.name.c_str())) << "name: " << c.name;
    }
    EXPECT_FALSE(r7f_remove_directory(nullptr));
    // The refused calls must not have deleted anything on the way; the last name in the table
    // pointed at this very tree.
    EXPECT_TRUE(fs::exists(top / "a.txt"));
    EXPECT_TRUE(fs::exists(top / "sub" / "inner" / "c.txt"));
    EXPECT_TRUE(fs::is_symlink(link));
}

} // namespace
