// The JSON family on the JSON reader and writer, their character source and sink, the persistence's reader
// and writer and a recorded reference: each is saved as its class member alone (none has published
// properties) through every member of the family, and reads back what it wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "graphics/tests/persistence_classes.h"
#include "testsupport/temp_dir.h"

namespace tidewell::test {
namespace json_family_test {

class JsonFamily : public PersistenceTest {};

std::string FileText(const std::filesystem::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(JsonFamily, EveryMemberOnEveryJsonAndPersistenceObject) {
  std::ostringstream sink;
  std::istringstream source("{}");
  TVgJSONStreamReader streamReader(std::string("[1]"));
  TVgJSONReader reader(std::string("{}"));
  TVgJSONStreamWriter streamWriter(sink);
  TVgJSONWriter writer(sink);
  TVgWriter persistenceWriter(sink);
  TVgReader persistenceReader(source);
  TVgObjectReference reference(nullptr, "Button1", nullptr);
  struct Row {
    TVgJSONFamily& Object;
    const char* ClassName;
  };
  const Row rows[] = {{streamReader, "TVgJSONStreamReader"}, {reader, "TVgJSONReader"},
                      {streamWriter, "TVgJSONStreamWriter"}, {writer, "TVgJSONWriter"},
                      {persistenceWriter, "TVgWriter"},      {persistenceReader, "TVgReader"},
                      {reference, "TVgObjectReference"}};
  TempDir dir;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ClassName);
    const std::string expected = std::string(R"({"$type":")") + r.ClassName + R"("})";
    EXPECT_EQ(r.Object.ToJSON(), expected);
    EXPECT_EQ(r.Object.ToJSON({"Caption"}), expected);
    EXPECT_EQ(r.Object.JSON(), expected);
    EXPECT_NO_THROW(r.Object.FromJSON(expected));
    EXPECT_NO_THROW(r.Object.SetJSON("{}"));
    const auto file = dir / (std::string(r.ClassName) + ".json");
    r.Object.SaveToJSONFile(file);
    EXPECT_EQ(FileText(file), expected);
    EXPECT_NO_THROW(r.Object.LoadFromJSONFile(file));
    std::ostringstream out;
    r.Object.SaveToJSONStream(out);
    EXPECT_EQ(out.str(), expected);
    std::istringstream in(out.str());
    EXPECT_NO_THROW(r.Object.LoadFromJSONStream(in));
    testing::internal::CaptureStderr();
    r.Object.Log();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(expected), std::string::npos);
  }
  // The objects still do their own work afterwards.
  EXPECT_EQ(reader.Peek(), TVgJSONReader::jstoBeginObject);
  EXPECT_EQ(streamReader.ReadChar(), '[');
  EXPECT_EQ(reference.Id, "Button1");
}

}  // namespace json_family_test
}  // namespace tidewell::test
