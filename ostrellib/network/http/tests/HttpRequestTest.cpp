/*
 * Checks the base class's own part of a request: the URL, target file and parameters it stores,
 * and what it does at its end without a manager. The scripted request supplies the transport side,
 * and a capture sink picks up the log lines.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ostrellib/debug/Log.h"
#include "ostrellib/debug/LogSink.h"
#include "ostrellib/network/http/tests/ScriptedRequest.h"
#include "tests/support/CaptureSink.h"

using ostrellib::network::http::HttpRequest;

namespace {

using lmv::testing::CaptureSink;

class HttpRequestTest : public ::testing::Test {
protected:
  void SetUp() override { ostrellib::debug::AttachSink("HttpRequest", ostrellib::debug::kDebug, &sink); }
  ScriptLog log;
  CaptureSink sink;
};

TEST_F(HttpRequestTest, UrlAndTargetAreOwnedCopiesAndNullClearsThem) {
  ScriptedRequest request(7, &log);
  EXPECT_EQ(request.TaskId(), 7u);
  EXPECT_EQ(request.RequesterValue(), 0);
  EXPECT_EQ(request.GetUrl(), nullptr);
  std::string url = "http://127.0.0.1/x";
  EXPECT_TRUE(request.SetUrl(url.c_str()));
  // Changing the caller's buffer shows that SetUrl took a copy.
  url[0] = 'X';
  EXPECT_STREQ(request.GetUrl(), "http://127.0.0.1/x");
  EXPECT_TRUE(request.SetUrl(nullptr));
  EXPECT_EQ(request.GetUrl(), nullptr);
  request.SetTargetFile("/tmp/a");
  EXPECT_STREQ(request.GetTargetFile(), "/tmp/a");
  request.SetTargetFile(nullptr);
  EXPECT_EQ(request.GetTargetFile(), nullptr);
}

TEST_F(HttpRequestTest, ParametersKeepOrderAndDuplicates) {
  ScriptedRequest request(1, &log);
  request.AddParameter("lang", "en");
  request.AddParameter("platform", "x");
  request.AddParameter("lang", "de");
  const HttpRequest::Parameters expected = {{"lang", "en"}, {"platform", "x"}, {"lang", "de"}};
  EXPECT_EQ(request.GetParameters(), expected);
}

TEST_F(HttpRequestTest, ParameterWithoutNameIsRefusedAndNullValueBecomesEmpty) {
  ScriptedRequest request(1, &log);
  request.AddParameter(nullptr, "v");
  request.AddParameter("", "v");
  EXPECT_TRUE(request.GetParameters().empty());
  EXPECT_TRUE(sink.Heard("HttpRequest:1:Request parameter must have name."));
  // Unlike the two refused calls, this one adds a parameter, so the list then holds exactly one.
  request.AddParameter("brand", nullptr);
  ASSERT_EQ(request.GetParameters().size(), 1u);
  EXPECT_EQ(request.GetParameters()[0], HttpRequest::Parameter("brand", ""));
  // The log puts quotes of its own around a string argument, inside those of the format.
  EXPECT_TRUE(sink.Heard("HttpRequest:2:Request parameter '\"brand\"' with NULL value."));
}

TEST_F(HttpRequestTest, RequestWithoutManagerOnlyDeletesItselfAtItsEnd) {
  // Made with new because NotifyFinished deletes it; the other tests never end theirs, so those
  // can live on the stack.
  auto* request = new ScriptedRequest(3, &log);
  request->NotifyProgress(10);
  request->NotifyFinished(200);
  EXPECT_EQ(log.deleted, std::vector<uint64_t>{3});
}

} // namespace
