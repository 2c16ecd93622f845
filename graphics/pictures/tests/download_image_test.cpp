// DownloadImage against local HTTPS servers: the body arrives whole, and a body above the cap or a server
// that stops sending fails with "Cannot open URL ..."; against a plain HTTP server on 127.0.0.1: the request's
// headers, and an error reply that is a picture is kept while any other gives nothing.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <map>
#include <thread>

#include "graphics/graphics_init.h"
#include "graphics/pictures/platform_helpers.h"
#include "graphics/pictures/scaled_bitmaps.h"
#include "graphics/pictures/tests/fake_svg_import.h"
#include "platform/https_get.h"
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
  // A "not found" reply is an answer, not a failure: with no picture type it gives an empty stream.
  const std::string missing = s_->PyUrl("/nothing-here");
  EXPECT_EQ(ErrorOf(missing, kDownloadImageMaxBytes, 10000), "no error");
  EXPECT_EQ(DownloadImage(missing)->str(), "");
  const std::string nowhere = "https://127.0.0.1:1/pic.png";
  EXPECT_EQ(ErrorOf(nowhere, kDownloadImageMaxBytes, 10000), "Cannot open URL " + nowhere);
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

namespace download_image_test {

// A plain HTTP server on 127.0.0.1 that answers each request with a small PNG (or the reply set with
// `Answer`) and keeps the request's header lines, names in lower case.
class HeaderLoggingServer {
 public:
  void Answer(const std::string& AStatusLine, const std::string& AContentType, const std::string& ABody) {
    status_ = AStatusLine;
    type_ = AContentType;
    body_ = ABody;
  }
  HeaderLoggingServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
  }
  ~HeaderLoggingServer() {
    if (listener_ >= 0) close(listener_);
  }
  bool Listening() const { return port_ != 0; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Serves one request on another thread while `fetch` runs; the request's headers.
  template <typename F>
  std::multimap<std::string, std::string> HeadersOf(F&& fetch) {
    std::string head;
    std::thread server([&] {
      const int c = accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
      }
      const std::string reply = "HTTP/1.1 " + status_ + "\r\nContent-Type: " + type_ +
                                "\r\nContent-Length: " + std::to_string(body_.size()) +
                                "\r\nConnection: close\r\n\r\n" + body_;
      (void)send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      close(c);
    });
    fetch();
    server.join();
    std::multimap<std::string, std::string> headers;
    size_t pos = head.find("\r\n");
    while (pos != std::string::npos && pos + 2 < head.size()) {
      const size_t end = head.find("\r\n", pos + 2);
      if (end == std::string::npos || end == pos + 2) break;
      const std::string line = head.substr(pos + 2, end - pos - 2);
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        headers.emplace(name, line.substr(v));
      }
      pos = end;
    }
    return headers;
  }

 private:
  int listener_ = -1;
  uint16_t port_ = 0;
  std::string status_ = "200 OK";
  std::string type_ = "image/png";
  std::string body_ = "\x89PNG\r\n\x1a\n0123456789";
};

std::vector<std::string> ValuesOf(const std::multimap<std::string, std::string>& AHeaders, const std::string& AName) {
  std::vector<std::string> v;
  for (auto [it, end] = AHeaders.equal_range(AName); it != end; ++it) v.push_back(it->second);
  return v;
}

}  // namespace download_image_test

// A server that answers with an error sends a page about the error, often with a picture's type (a "not found"
// picture). That page is not the picture asked for: the download fails, and a picture loaded from the address
// stays as it was.
TEST(DownloadImageRequest, AnErrorReplyThatIsAPictureIsKeptAndAnyOtherGivesNothing) {
  download_image_test::HeaderLoggingServer server;
  ASSERT_TRUE(server.Listening());
  const std::string errorPicture = "<svg viewBox=\"0 0 10 40\"><rect/><rect/></svg>";
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "0123456789";
  const struct {
    const char* status;
    const char* type;
    std::string body;
    std::string kept;
  } replies[] = {
      {"404 Not Found", "image/svg+xml", errorPicture, errorPicture},
      {"404 Not Found", "IMAGE/PNG", png, png},
      {"404 Not Found", "text/html", "<html>not found</html>", ""},
      {"403 Forbidden", "image/svg+xml", errorPicture, errorPicture},
      {"500 Internal Server Error", "image/svg+xml", errorPicture, errorPicture},
      {"503 Service Unavailable", "text/plain", "busy", ""},
  };
  const std::string url = server.Url("/pic.svg");
  for (const auto& r : replies) {
    SCOPED_TRACE(std::string(r.status) + " " + r.type);
    server.Answer(r.status, r.type, r.body);
    std::unique_ptr<std::stringstream> s;
    std::string error = "no error";
    server.HeadersOf([&] {
      try {
        s = DownloadImage(url);
      } catch (const EVgException& e) {
        error = e.what();
      }
    });
    ASSERT_EQ(error, "no error");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->str(), r.kept);
    EXPECT_EQ(s->tellp(), static_cast<std::streamoff>(r.kept.size()));
  }

  // Loaded into a picture: the error picture is shown; an error page that is no picture leaves the picture
  // as it was.
  TGraphicsLibraryScope lib;
  test::UseFakeSVGImport fake;
  TVgBitmap pic;
  server.Answer("200 OK", "image/svg+xml", "<svg viewBox=\"0 0 10 20\"><rect/></svg>");
  server.HeadersOf([&] { LoadBitmapFromFileOrURL(pic, url); });
  ASSERT_TRUE(pic.HasSVG());
  ASSERT_EQ(pic.Height(), 20);
  for (const char* type : {"text/html", ""}) {
    SCOPED_TRACE(type);
    server.Answer("404 Not Found", type, "<html>not found</html>");
    server.HeadersOf([&] { LoadBitmapFromFileOrURL(pic, url); });
    EXPECT_TRUE(pic.HasSVG());
    EXPECT_EQ(pic.Height(), 20) << "an error page that is no picture blanked the picture";
  }
  server.Answer("500 Internal Server Error", "image/svg+xml", errorPicture);
  server.HeadersOf([&] { LoadBitmapFromFileOrURL(pic, url); });
  EXPECT_TRUE(pic.HasSVG());
  EXPECT_EQ(pic.Height(), 40);
}

TEST(DownloadImageRequest, AsksForAFreshCopyUnderItsOwnAgentName) {
  download_image_test::HeaderLoggingServer server;
  using download_image_test::ValuesOf;
  ASSERT_TRUE(server.Listening());
  std::string body;
  const auto headers = server.HeadersOf([&] { body = DownloadImage(server.Url("/a.png"))->str(); });
  EXPECT_EQ(body.size(), 18u);
  using V = std::vector<std::string>;
  EXPECT_EQ(ValuesOf(headers, "user-agent"), V{"ROziVerav"});
  EXPECT_EQ(ValuesOf(headers, "pragma"), V{"no-cache"});
  EXPECT_EQ(ValuesOf(headers, "cache-control"), V{"no-cache"});

  // Every other fetch (files, satellite data) still says who it is and lets caches answer.
  const auto plain = server.HeadersOf([&] { EXPECT_TRUE(HttpsGet(server.Url("/b.png"), {}).Ok); });
  EXPECT_EQ(ValuesOf(plain, "user-agent"), V{"Tidewell"});
  EXPECT_EQ(ValuesOf(plain, "pragma"), V{});
  EXPECT_EQ(ValuesOf(plain, "cache-control"), V{});
}

}  // namespace
}  // namespace tidewell
