/*
 * Checks how a dictionary is stored as a binary property list and read back, either whole or for a
 * few named fields. The fixture tests encode or write a record, sometimes change its bytes or its
 * file, then read it again and compare the values or the error code. The codes tell apart a file
 * that is absent, malformed, too large or reached through a link, so a caller can react to each.
 * The last test needs no file: it wraps a dictionary in ArchiveReader and asks its typed getters
 * for fields of fitting and unfitting types.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/base/AtomicFile.h"
#include "platform/base/BaseTestSupport.h"
#include "platform/base/KeyedArchive.h"
#include "platform/base/Plist.h"

namespace base {
namespace {

namespace fs = std::filesystem;

class KeyedArchiveTest : public basetest::ScratchDirTest {
  protected:
    KeyedArchiveTest() : ScratchDirTest("archive") {}

    // Holds text, integer, real, date, bytes, a dictionary and an array, so one round trip covers
    // these kinds. It has no null field, since encoding drops nulls at the top level and the
    // record read back would then differ from this one.
    static Dictionary sampleRecord() {
        return Dictionary{
            {"setting_id", "5f1c0ffee"},
            {"number-of-runs", 12},
            {"ratio", 0.75},
            {"first-launch-date", Time::fromSeconds(1600000000.5)},
            {"token", Data{0xde, 0xad}},
            {"metadata", Value::dictionary({{"user-is-old", true}})},
            {"events", Value::array({Value::dictionary({{"event_id", 3}})})},
        };
    }
};

TEST_F(KeyedArchiveTest, SurvivesWriteAndRead) {
    std::string file = path("qvcrm-user.bin");
    ASSERT_TRUE(writeArchive(file, sampleRecord(), "CRMUser").ok());
    auto bytes = readFile(file);
    ASSERT_TRUE(bytes.ok());
    // The first eight bytes of a binary property list are this signature; an XML archive would
    // fail here even if it read back correctly.
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 8), "bplist00");

    auto read = readArchive(file);
    ASSERT_TRUE(read.ok()) << read.error().description();
    ArchiveReader reader(*read);
    EXPECT_EQ(reader.className(), "CRMUser");
    // The class name travels inside the archive as an ordinary entry under kArchiveClassKey. It is
    // erased from a copy, as otherwise the record read would have one entry more than the one
    // written.
    Dictionary withoutClass = *read;
    withoutClass.erase(kArchiveClassKey);
    EXPECT_EQ(Value(withoutClass), Value(sampleRecord()));
}

TEST_F(KeyedArchiveTest, AbsentFieldsAreLeftOut) {
    // A null at the top level means an absent field and is left out without an error. A null
    // deeper down is refused, as the next test shows.
    Dictionary record{{"last-version", 3}, {"last-update-date", Value()}};
    auto decoded = decodeArchive(*encodeArchive(record));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(Value(*decoded), Value::dictionary({{"last-version", 3}}));
}

TEST_F(KeyedArchiveTest, UnencodableRecordKeepsTheOldFile) {
    std::string file = path("state.bin");
    ASSERT_TRUE(writeArchive(file, sampleRecord()).ok());
    // The null sits one level down, where it can't be dropped as an absent field. The error has to
    // name the way to it, here "metadata.hole".
    Dictionary bad{{"metadata", Value::dictionary({{"hole", Value()}})}};
    Status status = writeArchive(file, bad);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().code(), kUnsupportedValueError);
    EXPECT_NE(status.error().localizedDescription().find("metadata.hole"), std::string::npos);
    // The refused record has no such key, so finding it proves that the first archive is still in
    // place and was not overwritten or emptied by the failed write.
    EXPECT_EQ(readArchive(file)->count("number-of-runs"), 1u);
}

TEST_F(KeyedArchiveTest, MissingFileIsDistinguishable) {
    auto read = readArchive(path("never-written.bin"));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().domain(), kBaseErrorDomain);
    EXPECT_EQ(read.error().code(), kFileNotFoundError);
}

TEST_F(KeyedArchiveTest, MalformedFilesAreErrors) {
    // Encoded once so that the truncated case is a real archive cut in half, with a correct
    // signature but no valid end.
    Data validBinary = *encodeArchive(sampleRecord());
    struct Case {
        const char* name;
        Data bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"garbage", {'h', 'e', 'l', 'l', 'o'}},
        {"truncated", Data(validBinary.begin(), validBinary.begin() + validBinary.size() / 2)},
        {"arrayRoot", *toBinaryPlist(Value::array({1, 2}))},
        {"stringRoot", *toBinaryPlist(Value("text"))},
    };
    // Bytes that can't be parsed and a well-formed list whose root is not a dictionary give the
    // same code, so callers need one check for both.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = path(std::string(c.name) + ".bin");
        ASSERT_TRUE(writeFileAtomically(file, c.bytes).ok());
        auto read = readArchive(file);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().code(), kMalformedArchiveError);
    }
}

// Read for a few fields, an archive (binary or XML) gives those whole and the others in outline:
// an array's length, an empty dictionary, null; what the whole read refuses, it refuses too.
TEST_F(KeyedArchiveTest, FieldsAreReadWholeAndTheRestInOutline) {
    const Dictionary record = sampleRecord();
    const Data binary = *encodeArchive(record);
    // Made straight from the record, because encodeArchive writes the binary form. Neither form is
    // given a class name, so the sizes below can be compared with the record's own.
    const std::string xml = *toXmlPlist(Value(record));
    static constexpr std::string_view kFields[] = {"ratio", "metadata"};
    for (const Data& bytes : {binary, Data(xml.begin(), xml.end())}) {
        SCOPED_TRACE(bytes == binary ? "binary" : "XML");
        auto read = decodeArchiveFields(bytes, kFields);
        ASSERT_TRUE(read.ok());
        // Fields not asked for keep their keys, so the count stays that of the whole record
        // although their values are reduced.
        EXPECT_EQ(read->size(), record.size());
        EXPECT_EQ(read->at("ratio"), record.at("ratio"));
        EXPECT_EQ(read->at("metadata"), record.at("metadata"));
        ASSERT_TRUE(read->at("events").getArray());
        EXPECT_EQ(read->at("events").getArray()->size(), 1u);
        // The one event is a dictionary in the record, but in outline its place in the array is
        // held by a null.
        EXPECT_TRUE(read->at("events").getArray()->front().isNull());
        EXPECT_TRUE(read->at("setting_id").isNull());
        EXPECT_TRUE(read->at("first-launch-date").isNull());
    }
    const std::string file = path("fields.bin");
    ASSERT_TRUE(writeFileAtomically(file, binary).ok());
    auto fromFile = readArchiveFields(file, kFields);
    ASSERT_TRUE(fromFile.ok());
    EXPECT_EQ(fromFile->at("metadata"), record.at("metadata"));

    const Data refused[] = {
        Data(binary.begin(), binary.begin() + binary.size() / 2),
        *toBinaryPlist(Value::array({1, 2})),
        {'h', 'e', 'l', 'l', 'o'},
    };
    for (const Data& bytes : refused) {
        auto read = decodeArchiveFields(bytes, kFields);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().code(), kMalformedArchiveError);
    }

    // Damage inside a field not named: found when the others are checked, not when skipped.
    Data damaged = binary;
    // This key occurs just inside "events", a field that kFields does not name, so the damage
    // leaves "ratio" and "metadata" intact.
    const std::string key = "event_id";
    auto at = std::search(damaged.begin(), damaged.end(), key.begin(), key.end());
    ASSERT_NE(at, damaged.end());
    // In the binary format the high half of this byte is the type and the low half the size: 5 is
    // ASCII text and 8 its length. In 0x13 the type 1 is an integer and 3 means two to the third,
    // or 8 bytes. Both take eight bytes after the marker, so the later objects and the offset
    // table still line up and the key's type is the one thing wrong.
    ASSERT_EQ(*(at - 1), 0x58);  // an ASCII text of 8
    *(at - 1) = 0x13;            // now an integer of 8 bytes: a key that is not a text
    EXPECT_FALSE(decodeArchive(damaged).ok());
    EXPECT_FALSE(decodeArchiveFields(damaged, kFields).ok());
    // With OtherFields::Skipped the damaged key is not looked at, so the read succeeds, and the
    // array's length is still known from its own header.
    auto skipped = decodeArchiveFields(damaged, kFields, OtherFields::Skipped);
    ASSERT_TRUE(skipped.ok());
    EXPECT_EQ(skipped->at("metadata"), record.at("metadata"));
    EXPECT_EQ(skipped->at("events").getArray()->size(), 1u);
}

// An archive is the application's own file: one past its cap is refused unread (a reader then
// starts afresh as from a damaged one), and a link in its place is not followed.
TEST_F(KeyedArchiveTest, LargeOrLinkedArchivesAreRefused) {
    std::string file = path("queue.bin");
    ASSERT_TRUE(writeArchive(file, sampleRecord()).ok());
    const auto size = std::filesystem::file_size(file);
    // The cap is inclusive: a file of exactly that size is read, and one byte less of allowance
    // refuses it.
    EXPECT_TRUE(readArchive(file, size).ok());
    auto large = readArchive(file, size - 1);
    ASSERT_FALSE(large.ok());
    EXPECT_EQ(large.error().code(), kFileTooLargeError);
    // One byte past the default cap. These bytes are no archive either, so getting the size error
    // instead of the malformed one shows that the size is judged first.
    ASSERT_TRUE(writeFileAtomically(file, std::string(kMaxArchiveBytes + 1, 'x')).ok());
    EXPECT_EQ(readArchive(file).error().code(), kFileTooLargeError);

    ASSERT_TRUE(writeArchive(path("elsewhere.bin"), sampleRecord()).ok());
    // The link's target is a valid archive of ordinary size, so the refusal can come from the link
    // alone.
    std::filesystem::create_symlink(path("elsewhere.bin"), path("link.bin"));
    auto linked = readArchive(path("link.bin"));
    ASSERT_FALSE(linked.ok());
    EXPECT_EQ(linked.error().code(), kFileReadError);
}

TEST(ArchiveReaderTest, GivesOnlyFieldsOfTheExpectedType) {
    ArchiveReader r(Dictionary{
        {"s", "text"},
        {"i", 7},
        {"d", 2.5},
        {"b", true},
        {"t", Time::fromSeconds(100)},
        {"bytes", Data{1}},
        {"list", Value::array({1})},
        {"map", Value::dictionary({{"k", 1}})},
        {"numeric-string", "42"},
    });
    // The scalar getters return an optional and the container getters a pointer, so an unfitting
    // field is nullopt for the former and nullptr for the latter.
    EXPECT_EQ(r.string("s"), "text");
    EXPECT_EQ(r.integer("i"), 7);
    EXPECT_EQ(r.real("d"), 2.5);
    EXPECT_EQ(r.real("i"), 7.0);  // integers widen
    EXPECT_EQ(r.boolean("b"), true);
    EXPECT_EQ(r.date("t"), Time::fromSeconds(100));
    EXPECT_EQ(r.data("bytes"), Data{1});
    EXPECT_EQ(r.array("list")->size(), 1u);
    EXPECT_EQ(r.dictionary("map")->size(), 1u);

    // Wrong types and absent fields read as none, never converted.
    EXPECT_EQ(r.string("i"), std::nullopt);
    EXPECT_EQ(r.integer("numeric-string"), std::nullopt);
    EXPECT_EQ(r.integer("d"), std::nullopt);
    // Booleans and integers stay apart in both directions, and a real is not cut to an integer.
    // The one widening is from integer to real, checked above.
    EXPECT_EQ(r.integer("b"), std::nullopt);
    EXPECT_EQ(r.boolean("i"), std::nullopt);
    EXPECT_EQ(r.date("d"), std::nullopt);
    EXPECT_EQ(r.data("s"), std::nullopt);
    EXPECT_EQ(r.array("map"), nullptr);
    EXPECT_EQ(r.dictionary("list"), nullptr);
    EXPECT_EQ(r.string("absent"), std::nullopt);
    EXPECT_EQ(r.value("absent"), nullptr);
    EXPECT_FALSE(r.contains("absent"));
    EXPECT_EQ(r.className(), std::nullopt);
}

}  // namespace
}  // namespace base
