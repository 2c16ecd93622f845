// DownloadImage against local HTTPS servers: the body arrives whole, and a body above the cap or a server
// that stops sending fails with "Cannot open URL ...".

#include <gtest/gtest.h>

#include <fstream>

#include "graphics/graphics_init.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/scaled_bitmaps.h"
#include "graphics/pictures/tests/fake_svg_import.h"
#include "testsupport/peer_skip.h"
#include "testsupport/scoped_env.h"
#include "testsupport/tls_peer.h"

namespace tidewell {
namespace {

class DownloadImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_ = new test::HttpsPeers;
    error_ = s_->Start(missing_);
  }
  static void TearDownTestSuite() {
    delete s_;
    s_ = nullptr;
  }
  void SetUp() override {
    if (missing_ && !error_.empty()) TW_PEER_MISSING() << error_;
    ASSERT_TRUE(error_.empty()) << error_;
    env_ = std::make_unique<test::ScopedEnv>("SSL_CERT_FILE", s_->pki.CaCert.string());
  }
  static std::string ErrorOf(const std::string& url, int64_t cap, int timeoutMs) {
    try {
      DownloadImage(url, cap, timeoutMs);
    } catch (const EVgException& e) {
      return e.what();
    }
    return "no error";
  }

  static test::HttpsPeers* s_;
  static std::string error_;
  static bool missing_;
  std::unique_ptr<test::ScopedEnv> env_;
};
test::HttpsPeers* DownloadImageTest::s_ = nullptr;
std::string DownloadImageTest::error_;
bool DownloadImageTest::missing_ = false;

TEST_F(DownloadImageTest, BodyArrivesWholeWithThePositionAtItsEnd) {
  auto s = DownloadImage(s_->PyUrl("/typed/image/png/len/70000"));
  ASSERT_NE(s, nullptr);
  const std::string body = s->str();
  ASSERT_EQ(body.size(), 70000u);
  EXPECT_EQ(s->tellp(), 70000);
  for (size_t i = 0; i < body.size(); i += 997) ASSERT_EQ(body[i], test::PatternByte(static_cast<int64_t>(i)));
}

TEST_F(DownloadImageTest, CapAndTimeOutFailWithTheUrl) {
  EXPECT_EQ(kDownloadImageMaxBytes, 32 * 1024 * 1024);
  EXPECT_EQ(kDownloadImageTimeoutMs, 10000);
  const std::string big = s_->PyUrl("/typed/image/jpeg/len/100000");
  EXPECT_EQ(ErrorOf(big, 65536, 10000), "Cannot open URL " + big);
  EXPECT_EQ(ErrorOf(big, 100000, 10000), "no error");
  const std::string stall = s_->PyUrl("/typed/image/png/stall");
  EXPECT_EQ(ErrorOf(stall, kDownloadImageMaxBytes, 300), "Cannot open URL " + stall);
  const std::string missing = s_->PyUrl("/nothing-here");
  EXPECT_EQ(ErrorOf(missing, kDownloadImageMaxBytes, 10000), "Cannot open URL " + missing);
}

TEST_F(DownloadImageTest, OnlyAPictureTypeIsKept) {
  for (const char* type : {"image/png", "IMAGE/GIF", "image/svg+xml"}) {
    auto s = DownloadImage(s_->PyUrl(std::string("/typed/") + type + "/len/500"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->str().size(), 500u) << type;
  }
  // Anything else gives an empty stream, not an error: a web page, a file without a type, plain text.
  for (const std::string& url : {s_->PyUrl("/typed/text/html/len/500"), s_->PyUrl("/len/500"),
                                 s_->WwwUrl("/file.bin")}) {
    auto s = DownloadImage(url);
    ASSERT_NE(s, nullptr) << url;
    EXPECT_EQ(s->str(), "") << url;
    EXPECT_EQ(s->tellp(), 0) << url;
  }
  // A refused body is not read, so its size does not count against the cap.
  EXPECT_EQ(DownloadImage(s_->PyUrl("/typed/text/html/len/100000"), 65536, 10000)->str(), "");
}

TEST_F(DownloadImageTest, PictureLoadsFromAnAddressAndStaysOnFailure) {
  TGraphicsLibraryScope lib;
  test::UseFakeSVGImport fake;
  {
    std::ofstream f(s_->docRoot / "pic.svg", std::ios::binary);
    f << "<svg viewBox=\"0 0 10 20\"><rect/></svg>";
  }
  TVgBitmap pic;
  LoadBitmapFromFileOrURL(pic, s_->PyUrl("/typed/image/svg+xml/file/pic.svg"));
  ASSERT_TRUE(pic.HasSVG());
  EXPECT_EQ(pic.Height(), 20);
  LoadBitmapFromFileOrURL(pic, s_->PyUrl("/nothing-here"));
  EXPECT_TRUE(pic.HasSVG()) << "a failed download leaves the picture as it was";
  LoadBitmapFromFileOrURL(pic, s_->WwwUrl("/pic.svg"));
  EXPECT_TRUE(pic.HasSVG()) << "served as plain text: no picture, the old one stays";
  EXPECT_EQ(pic.Height(), 20);
}

}  // namespace
}  // namespace tidewell
