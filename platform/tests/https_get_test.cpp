/*
 * Runs HttpsGet against real local TLS servers, one from openssl and one in Python, and checks
 * bodies, callbacks, limits and refusals. The fixture starts the servers once for the suite and
 * points SSL_CERT_FILE at the test authority before each test, so certificate checks succeed
 * unless a test overrides that variable. Most tests go through Fetch, which collects what the
 * callbacks deliver next to the result, and compare the body with bytes computed locally.
 */
#include "platform/https_get.h"

#include "testsupport/peer_skip.h"
#include "testsupport/python_peer.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"
#include "testsupport/tls_peer.h"

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using Clock = std::chrono::steady_clock;

// What one download delivered. begin stays -2 when OnBegin never ran, which keeps that case apart
// from -1, a body of unknown size.
struct Fetched {
  THttpsGetResult result;
  std::string body;
  int64_t begin = -2;
  int progressCalls = 0;
};

// Takes the options by value and replaces OnBegin, OnProgress and OnData, so a test's own versions
// of these three would be lost; its other settings pass through, and the test can use the same
// options again.
Fetched Fetch(const std::string& url, THttpsGetOptions o = {}) {
  Fetched f;
  o.OnBegin = [&](int64_t total) { f.begin = total; };
  o.OnProgress = [&](int64_t) { ++f.progressCalls; };
  o.OnData = [&](const char* d, size_t n) {
    f.body.append(d, n);
    return true;
  };
  f.result = HttpsGet(url, o);
  return f;
}

// The first n bytes of the sequence the Python server's bodies are compared with. Each byte is
// computed from its offset, so a body cut short or of the wrong length fails the comparison.
std::string Pattern(int64_t n) {
  std::string s(static_cast<size_t>(n), 0);
  for (int64_t i = 0; i < n; ++i) s[static_cast<size_t>(i)] = test::PatternByte(i);
  return s;
}

// One set of servers for every test of this program: making keys and starting Python take a moment.
class HttpsGetTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. A failed start is only remembered here; SetUp then reports
  // it in every test.
  static void SetUpTestSuite() {
    s_ = new test::HttpsPeers;
    error_ = s_->Start(missing_);
  }
  static void TearDownTestSuite() {
    delete s_;
    s_ = nullptr;
  }
  void SetUp() override {
    // A start that failed because something it needs is missing is handled apart; any other error
    // fails the test in the assertion below.
    if (missing_ && !error_.empty()) {
      TW_PEER_MISSING() << error_;
    }
    ASSERT_TRUE(error_.empty()) << error_;
    env_ = std::make_unique<test::ScopedEnv>("SSL_CERT_FILE", s_->pki.CaCert.string());
  }
  std::string Py(const std::string& path) const { return s_->PyUrl(path); }

  static test::HttpsPeers* s_;
  static std::string error_;
  static bool missing_;
  // Belongs to the fixture object, which gtest makes anew for each test, so the variable is set
  // afresh every time.
  std::unique_ptr<test::ScopedEnv> env_;
};
test::HttpsPeers* HttpsGetTest::s_ = nullptr;
std::string HttpsGetTest::error_;
bool HttpsGetTest::missing_ = false;

TEST_F(HttpsGetTest, OpensslWwwBodyArrivesWholeWithUnknownSize) {
  const Fetched f = Fetch(s_->WwwUrl("/file.bin"));
  ASSERT_TRUE(f.result.Ok) << f.result.Error;
  // The size is unknown because openssl's -WWW reply carries no Content-Length; the body ends with
  // the connection.
  EXPECT_EQ(f.begin, -1);
  EXPECT_EQ(f.body, s_->file);
  EXPECT_EQ(f.result.BodyBytes, 300000);
  EXPECT_GT(f.progressCalls, 0);
}

TEST_F(HttpsGetTest, LengthAndChunkedBodies) {
  // The size 0 checks that OnBegin runs for an empty body too: it reports 0 for a stated length
  // and -1 for a chunked one.
  for (int64_t n : {int64_t{0}, int64_t{1}, int64_t{70000}, int64_t{1234567}}) {
    SCOPED_TRACE(n);
    Fetched f = Fetch(Py("/len/" + std::to_string(n)));
    ASSERT_TRUE(f.result.Ok) << f.result.Error;
    EXPECT_EQ(f.begin, n);
    EXPECT_EQ(f.body, Pattern(n));
    f = Fetch(Py("/chunked/" + std::to_string(n)));
    ASSERT_TRUE(f.result.Ok) << f.result.Error;
    EXPECT_EQ(f.begin, -1);
    EXPECT_EQ(f.body, Pattern(n));
  }
}

TEST_F(HttpsGetTest, ContentTypeIsReportedAndCanTurnTheBodyDown) {
  Fetched f = Fetch(Py("/typed/image/png/len/5000"));
  ASSERT_TRUE(f.result.Ok) << f.result.Error;
  EXPECT_EQ(f.result.ContentType, "image/png");
  EXPECT_EQ(f.body, Pattern(5000));
  EXPECT_FALSE(f.result.BodyRefused);
  // Through a redirect: the type of the response that gives the body.
  f = Fetch(Py("/redirect/1"));
  ASSERT_TRUE(f.result.Ok) << f.result.Error;
  EXPECT_EQ(f.result.ContentType, "") << "the Python server sends none for /len";
  f = Fetch(s_->WwwUrl("/file.bin"));
  EXPECT_EQ(f.result.ContentType, "text/plain") << "openssl s_server -WWW labels other files as plain text";

  THttpsGetOptions o;
  std::string asked;
  o.AcceptContentType = [&](const std::string& type) {
    asked = type;
    return type.starts_with("image/");
  };
  f = Fetch(Py("/typed/text/html/len/5000"), o);
  ASSERT_TRUE(f.result.Ok) << f.result.Error;
  EXPECT_EQ(asked, "text/html");
  EXPECT_TRUE(f.result.BodyRefused);
  EXPECT_EQ(f.body, "");
  EXPECT_EQ(f.begin, -2) << "no body begins";
  EXPECT_EQ(f.result.BodyBytes, 0);
  f = Fetch(Py("/typed/image/gif/len/300"), o);
  EXPECT_FALSE(f.result.BodyRefused);
  EXPECT_EQ(f.body, Pattern(300));
}

TEST_F(HttpsGetTest, HostNameFormAndStatus) {
  // By name: checked against the DNS entries, with SNI.
  const Fetched byName = Fetch("https://localhost:" + std::to_string(s_->py.Port()) + "/len/10");
  EXPECT_TRUE(byName.result.Ok) << byName.result.Error;
  const Fetched missing = Fetch(Py("/nothing"));
  EXPECT_FALSE(missing.result.Ok);
  EXPECT_EQ(missing.result.Status, 404);
  // Asked to take any status, the 404 is the answer, its (empty) body delivered; redirects are still followed.
  THttpsGetOptions any;
  any.AnyStatus = true;
  const Fetched answered = Fetch(Py("/nothing"), any);
  EXPECT_TRUE(answered.result.Ok) << answered.result.Error;
  EXPECT_EQ(answered.result.Status, 404);
  EXPECT_EQ(answered.begin, 0);
  const Fetched redirected = Fetch(Py("/redirect/1"), any);
  EXPECT_TRUE(redirected.result.Ok) << redirected.result.Error;
  EXPECT_EQ(redirected.result.Status, 200);
  // Another scheme and a URL without a host are both refused.
  EXPECT_FALSE(Fetch("ftp://127.0.0.1/x").result.Ok);
  EXPECT_FALSE(Fetch("https://").result.Ok);
}

TEST_F(HttpsGetTest, StallEndsAtTheReadTimeOut) {
  THttpsGetOptions o;
  o.ReadTimeoutMs = 300;
  const auto start = Clock::now();
  const Fetched f = Fetch(Py("/stall"), o);
  EXPECT_FALSE(f.result.Ok);
  // The ten bytes that came before the stall were already handed to OnData, so a caller must be
  // ready to discard a partial body when Ok is false.
  EXPECT_EQ(f.body.size(), 10u);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

TEST_F(HttpsGetTest, RedirectsUpToFive) {
  for (const char* kind : {"/redirect/", "/absredirect/"}) {
    SCOPED_TRACE(kind);
    // k hops, the last to /len/1000: k = 5 is five redirects, k = 6 one too many.
    Fetched f = Fetch(Py(std::string(kind) + "5"));
    ASSERT_TRUE(f.result.Ok) << f.result.Error;
    EXPECT_EQ(f.body, Pattern(1000));
    // Both kinds of redirect must end in the same full URL, so a relative target has to be
    // resolved against the server's address.
    EXPECT_EQ(f.result.FinalUrl, Py("/len/1000"));
    f = Fetch(Py(std::string(kind) + "6"));
    EXPECT_FALSE(f.result.Ok);
    EXPECT_TRUE(f.body.empty());
  }
}

TEST_F(HttpsGetTest, BodyAboveTheCapFails) {
  THttpsGetOptions o;
  // The cap is inclusive: 100000 bytes pass and 100001 fail.
  o.MaxBodyBytes = 100000;
  Fetched f = Fetch(Py("/len/100000"), o);
  EXPECT_TRUE(f.result.Ok) << f.result.Error;
  // A stated length above the cap fails before any byte; a chunked one as soon as it passes the cap.
  f = Fetch(Py("/len/100001"), o);
  EXPECT_FALSE(f.result.Ok);
  EXPECT_TRUE(f.body.empty());
  f = Fetch(Py("/chunked/300000"), o);
  EXPECT_FALSE(f.result.Ok);
  // Up to the cap, bytes may already have been delivered before the failure, since a chunked body
  // states no total in advance.
  EXPECT_LE(f.body.size(), 100000u);
}

// Calls HttpsGet directly because Fetch would replace the OnProgress that triggers the abort.
TEST_F(HttpsGetTest, AbortStopsPromptly) {
  std::atomic<bool> abort{false};
  THttpsGetOptions o;
  o.Abort = &abort;
  std::thread stopper;
  o.OnProgress = [&](int64_t) {
    // The first progress call starts the thread, so the abort comes while the body is arriving. A
    // finished thread stays joinable until it is joined, so later calls start no second one.
    if (!stopper.joinable()) stopper = std::thread([&] { abort = true; });
  };
  const auto start = Clock::now();
  const THttpsGetResult r = HttpsGet(Py("/slow/20000000"), o);
  // A joinable std::thread that is destroyed ends the program, and joining one that never started
  // throws; hence the check.
  if (stopper.joinable()) stopper.join();
  EXPECT_FALSE(r.Ok);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(HttpsGetTest, UntrustedWrongNameAndOldTlsFail) {
  // Another authority's certificate.
  {
    // Overrides the fixture's setting for this block only; the TLS 1.1 case below needs the
    // fixture's authority back.
    test::ScopedEnv other("SSL_CERT_FILE", s_->otherCa.CaCert.string());
    const Fetched f = Fetch(Py("/len/10"));
    EXPECT_FALSE(f.result.Ok);
    EXPECT_NE(f.result.Error.find("certificate"), std::string::npos) << f.result.Error;
  }
  // Signed by our authority, for another name.
  {
    test::ServerProcess wrong;
    std::string error;
    ASSERT_TRUE(test::StartOpensslWww(wrong, s_->wrongName, s_->docRoot, error)) << error;
    // wrongName is made by its own authority: trust that one.
    test::ScopedEnv ca("SSL_CERT_FILE", s_->wrongName.CaCert.string());
    // The certificate's authority is trusted here, so only the name can be at fault, for an IP
    // address as for a host name.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
      const Fetched f = Fetch("https://" + host + ":" + std::to_string(wrong.Port()) + "/file.bin");
      EXPECT_FALSE(f.result.Ok) << host;
      EXPECT_NE(f.result.Error.find("certificate"), std::string::npos) << f.result.Error;
      EXPECT_TRUE(f.body.empty()) << host;
    }
  }
  // A server that speaks nothing newer than TLS 1.1.
  {
    test::ServerProcess old;
    std::string error;
    // Security level 0 is needed because OpenSSL 3 does not allow TLS 1.1 at its default level;
    // without it the server could not offer that version at all.
    ASSERT_TRUE(test::StartOpensslWww(old, s_->pki, s_->docRoot, error, {"-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0"}))
        << error;
    const Fetched f = Fetch("https://127.0.0.1:" + std::to_string(old.Port()) + "/file.bin");
    EXPECT_FALSE(f.result.Ok);
    // The error must speak of TLS, so that a refused connection or a certificate failure does not
    // pass for the version check.
    EXPECT_NE(f.result.Error.find("TLS"), std::string::npos) << f.result.Error;
    EXPECT_TRUE(f.body.empty());
  }
}

}  // namespace
}  // namespace tidewell
