// The web receiver on a scratch inbox: an application taken whole with its
// record and receipt, the same bytes again answered with the first receipt
// (also when they race), and each refusal with its status and words leaving
// the inbox as it was.
#include "shell/web_receiver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "support/expected_file.h"
#include "support/files.h"
#include "support/random_application.h"

namespace appgen {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Read_File;

// The fixed clock every test uses unless it passes its own; the receipt names, record times and
// rate-limit answers expected below all follow from it, so changing it means changing those
// strings too.
constexpr std::time_t Noon = 1797249845;  // 2026-12-14T12:04:05Z

// Only the handle and tracker are set; the handle is what the receipt name is built from ("Kes
// Renee!" is expected as "kes_renee"), so "Kes" and "kes" give the same base name.
std::string Application_Of(const char* handle) {
  Answers answers;
  answers.Handle = CountedString(handle);
  answers.Tracker = CountedString("Impulse Tracker");
  return test::Expected_File(test::Role::Musician, answers);
}

// Each test gets a fresh temporary root holding its own inbox and state, so no test sees another's
// files, receipts or per-address counts.
class WebReceiver : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a writable array
    // rather than a literal.
    char pattern[] = "/tmp/web-receiver-test.XXXXXX";
    root_ = ::mkdtemp(pattern);
    settings_.inbox = root_ / "inbox";
    settings_.state = root_ / "web";
    // The state's received, senders and spool directories are made before any request; tests later
    // check that spool is left empty.
    for (const char* dir : {"inbox", "web", "web/received", "web/senders", "web/spool"})
      fs::create_directories(root_ / dir);
    // A reserve of zero lets every write through; the disk-reserve test raises it to force
    // refusals.
    settings_.min_free_mib = 0;
  }
  void TearDown() override { fs::remove_all(root_); }

  // A well-formed upload; tests change one field at a time to reach each refusal, and refusal logs
  // are checked for this default address.
  static Web_Request Post(std::string body, std::string address = "198.51.100.7") {
    Web_Request request;
    request.method = "POST";
    request.content_type = "application/octet-stream";
    request.address = std::move(address);
    request.user_agent = "curl/7.88.1";
    request.body = std::move(body);
    return request;
  }
  // Every call shares the fixture's settings and directories, so a later call sees what earlier
  // ones stored.
  Web_Answer Send(const Web_Request& request, std::time_t now = Noon) {
    return Receive_Application(request, settings_, now);
  }
  // Sorted so that comparing with an expected list does not depend on directory order.
  std::vector<std::string> Inbox() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(settings_.inbox))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  Receiver_Settings settings_;
};

TEST_F(WebReceiver, TakesAnApplicationWithItsRecordAndReceipt) {
  const std::string file = Application_Of("Kes Renee!");
  Web_Request request = Post(file);
  // A user agent carrying a newline and a terminal escape, to check that the record keeps it on a
  // single escaped line.
  request.user_agent = "Mozilla/5.0\nclient: 203.0.113.9\x1b[2J";
  Web_Answer answer = Send(request);
  ASSERT_EQ(answer.status, 201) << answer.body;
  json body = json::parse(answer.body);
  EXPECT_EQ(body["receipt"]["name"], "20261214T120405Z-kes_renee");
  EXPECT_EQ(body["receipt"]["time"], "2026-12-14T12:04:05Z");
  const std::string hash = body["receipt"]["sha256"];
  EXPECT_EQ(hash.size(), 64u);
  EXPECT_EQ(body["message"], "Your application is in the group's inbox.");

  EXPECT_EQ(Inbox(), (std::vector<std::string>{"20261214T120405Z-kes_renee.app",
                                               "20261214T120405Z-kes_renee.record"}));
  const fs::path app = fs::path(settings_.inbox) / "20261214T120405Z-kes_renee.app";
  EXPECT_EQ(Read_File(app), file);
  struct stat info {};
  ASSERT_EQ(::stat(app.c_str(), &info), 0);
  // The stored application is expected readable by owner and group and writable by no one.
  EXPECT_EQ(info.st_mode & 0777, 0440u);
  // The user agent's second line and escape stay on its own line, escaped.
  EXPECT_EQ(Read_File(fs::path(settings_.inbox) / "20261214T120405Z-kes_renee.record"),
            "received: 2026-12-14T12:04:05Z\nclient: 198.51.100.7\nvia: web\n"
            "user-agent: Mozilla/5.0\\nclient: 203.0.113.9\\e[2J\nsha256: " +
                hash + "\n");
  EXPECT_TRUE(fs::is_empty(fs::path(settings_.state) / "spool"));
  EXPECT_EQ(answer.log, "received 198.51.100.7: 20261214T120405Z-kes_renee.app, sha256 " + hash);
}

TEST_F(WebReceiver, TheSameBytesAgainGetTheFirstReceiptAndNoSecondFile) {
  const std::string file = Application_Of("Kes");
  Web_Answer first = Send(Post(file));
  ASSERT_EQ(first.status, 201);
  // Later, from elsewhere: still the first receipt.
  Web_Answer again = Send(Post(file, "2001:db8::1"), Noon + 7200);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(json::parse(again.body)["receipt"], json::parse(first.body)["receipt"]);
  EXPECT_EQ(json::parse(again.body)["message"], "This application was already received.");
  // Another application with the same handle in the same second gets a name of its own.
  Web_Answer other = Send(Post(Application_Of("kes")));
  ASSERT_EQ(other.status, 201);
  EXPECT_EQ(json::parse(other.body)["receipt"]["name"], "20261214T120405Z-kes-2");
  EXPECT_EQ(Inbox().size(), 4u);
}

TEST_F(WebReceiver, TheSameBytesRacingMakeOneFile) {
  const std::string file = Application_Of("racer");
  std::vector<pid_t> children;
  // Separate processes send the same bytes at once; a child exits 1 only on 201, so the exit codes
  // sum to the number of files created.
  for (int i = 0; i < 8; ++i) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(Send(Post(file)).status == 201 ? 1 : 0);
    children.push_back(pid);
  }
  int created = 0;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that did not exit normally adds 100, so the sum cannot reach 1 by accident.
    created += WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }
  EXPECT_EQ(created, 1);
  EXPECT_EQ(Inbox().size(), 2u);
}

TEST_F(WebReceiver, RefusalsSayWhyAndLeaveTheInboxAlone) {
  const std::string file = Application_Of("Kes");
  std::string altered = file;
  // Swaps the byte at offset 40 for a different letter whichever it was, so the body is no longer
  // a valid application.
  altered[40] = altered[40] == 'x' ? 'y' : 'x';
  struct Case {
    const char* what;
    Web_Request request;
    int status;
    const char* code;
  };
  Web_Request get = Post(file), put = Post(file), typed = Post(file), big = Post(file),
              huge = Post(std::string(64 * 1024 + 1, 'a'));
  get.method = "GET";
  put.method = "PUT";
  typed.content_type = "text/plain";
  big.over_size = true;
  const Case cases[] = {
      {"GET", get, 405, "method"},
      {"PUT", put, 405, "method"},
      {"declared over 64 KiB", big, 413, "too-large"},
      {"64 KiB + 1 read", huge, 413, "too-large"},
      {"the wrong type", typed, 415, "type"},
      {"an altered file", Post(altered), 422, "not-an-application"},
      {"an empty body", Post(""), 422, "not-an-application"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Web_Answer answer = Send(c.request);
    EXPECT_EQ(answer.status, c.status);
    json body = json::parse(answer.body);
    EXPECT_EQ(body["error"], c.code);
    EXPECT_FALSE(body["message"].get<std::string>().empty());
    EXPECT_NE(answer.log.find("refused 198.51.100.7: " + std::to_string(c.status)),
              std::string::npos)
        << answer.log;
    // No refusal log may contain the start of the application, so bodies are not copied into logs.
    EXPECT_EQ(answer.log.find(file.substr(0, 20)), std::string::npos);
  }
  // Sent once more to check the reason and place fields that the table does not cover.
  Web_Answer altered_answer = Send(Post(altered));
  json body = json::parse(altered_answer.body);
  EXPECT_FALSE(body["reason"].get<std::string>().empty());
  EXPECT_NE(body["place"].get<std::string>().find("line 1"), std::string::npos) << body["place"];
  EXPECT_EQ(Send(get).headers, (decltype(Web_Answer::headers){{"Allow", "POST"}}));
  // A type's case and parameters do not matter.
  typed.content_type = "Application/Octet-Stream; charset=binary";
  EXPECT_EQ(Send(typed).status, 201);
  EXPECT_EQ(Inbox().size(), 2u);
}

TEST_F(WebReceiver, TheDiskReserveRefusesAndWritesNothing) {
  // A reserve larger than any disk makes every new application refuse with 503.
  settings_.min_free_mib = 999999999;
  Web_Answer answer = Send(Post(Application_Of("Kes")));
  EXPECT_EQ(answer.status, 503);
  EXPECT_EQ(json::parse(answer.body)["error"], "unavailable");
  EXPECT_TRUE(Inbox().empty());
  EXPECT_TRUE(fs::is_empty(fs::path(settings_.state) / "spool"));
  // A file already taken still gets its receipt.
  settings_.min_free_mib = 0;
  ASSERT_EQ(Send(Post(Application_Of("Kes"))).status, 201);
  settings_.min_free_mib = 999999999;
  // With the reserve back up, the stored bytes still get 200, so the duplicate answer is expected
  // to come before the free-space check.
  EXPECT_EQ(Send(Post(Application_Of("Kes"))).status, 200);
}

TEST_F(WebReceiver, OneAddressSendsAtMostPerHourNewApplications) {
  // Each address may store two new applications per hour; repeats of stored bytes do not count.
  settings_.per_hour = 2;
  EXPECT_EQ(Send(Post(Application_Of("a")), Noon).status, 201);
  EXPECT_EQ(Send(Post(Application_Of("b")), Noon + 600).status, 201);
  // The same bytes again are no new application.
  EXPECT_EQ(Send(Post(Application_Of("a")), Noon + 700).status, 200);
  Web_Answer refused = Send(Post(Application_Of("c")), Noon + 1200);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(json::parse(refused.body)["error"], "too-many");
  // The first new application from this address was at Noon, so its hour ends at Noon + 3600;
  // refused at Noon + 1200, the wait is 3600 − 1200 = 2400 seconds.
  EXPECT_EQ(refused.headers, (decltype(Web_Answer::headers){{"Retry-After", "2400"}}));
  // Another address is counted apart; the first again once its hour is over.
  EXPECT_EQ(Send(Post(Application_Of("c"), "2001:db8::1"), Noon + 1200).status, 201);
  // At Noon + 3600 only the send at Noon + 600 is still within the hour, so "d" is taken; four
  // applications with their records make eight files.
  EXPECT_EQ(Send(Post(Application_Of("d")), Noon + 3600).status, 201);
  EXPECT_EQ(Inbox().size(), 8u);
}

TEST(WebReceiverSettings, TakesWholeNumbersAndIgnoresTheRest) {
  Receiver_Settings settings;
  // per_hour=x, min_free_mib=-5 and per_hour=0 are expected to be ignored while min_free_mib=0 is
  // taken, so zero is allowed for the reserve but not for the rate; the comment line and the
  // unknown key change nothing.
  Read_Receiver_Settings(
      "# appgen-host\nper_hour=25\nmin_free_mib=0\nper_hour=x\nmin_free_mib=-5\n"
      "per_hour=0\nother=7",
      settings);
  EXPECT_EQ(settings.per_hour, 25);
  EXPECT_EQ(settings.min_free_mib, 0);
}

TEST(WebReceiverCgi, StatusHeadersAndBody) {
  Web_Answer answer;
  answer.status = 429;
  answer.headers = {{"Retry-After", "60"}};
  answer.body = "{}";
  // A status line with its reason phrase, fixed type and no-store headers before the answer's own,
  // CRLF line ends, a blank line, then the body with one trailing newline.
  EXPECT_EQ(Cgi_Response(answer),
            "Status: 429 Too Many Requests\r\nContent-Type: application/json; charset=utf-8\r\n"
            "Cache-Control: no-store\r\nRetry-After: 60\r\n\r\n{}\n");
}

}  // namespace
}  // namespace appgen
