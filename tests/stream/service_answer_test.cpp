// The hellos behind the streaming ports and the words for what answers them.
#include <gtest/gtest.h>

#include <string>

#include "stream/service_answer.h"

namespace {

using namespace qv::stream;

std::string rtmpAnswer() {
  std::string s(kRtmpHandshakeSize, 'x');
  s[0] = 3;
  return s;
}

TEST(ServiceAnswer, EachStreamingPortHasItsHello) {
  EXPECT_EQ(serviceForPort(1935), ServiceKind::Rtmp);
  EXPECT_EQ(serviceForPort(554), ServiceKind::Rtsp);
  EXPECT_EQ(serviceForPort(7070), ServiceKind::Rtsp);
  EXPECT_EQ(serviceForPort(80), ServiceKind::Http);
  EXPECT_EQ(serviceForPort(1755), ServiceKind::None);
  EXPECT_EQ(serviceForPort(6060), ServiceKind::None);
  const std::string rtmp = helloFor(ServiceKind::Rtmp, "10.0.0.1", 1935);
  EXPECT_EQ(rtmp.size(), 1537u);
  EXPECT_EQ(rtmp[0], 3) << "C0 is version 3";
  EXPECT_EQ(helloFor(ServiceKind::Rtsp, "10.0.0.1", 554),
            "OPTIONS rtsp://10.0.0.1:554/ RTSP/1.0\r\nCSeq: 7\r\nUser-Agent: Quorvane\r\n\r\n");
  EXPECT_EQ(helloFor(ServiceKind::Http, "10.0.0.1", 80).rfind("HEAD / HTTP/1.1\r\nHost: 10.0.0.1\r\n", 0), 0u);
  EXPECT_EQ(helloFor(ServiceKind::Rtsp, "fd00::2", 554).rfind("OPTIONS rtsp://[fd00::2]:554/ RTSP/1.0\r\n", 0), 0u);
  EXPECT_TRUE(helloFor(ServiceKind::None, "10.0.0.1", 1755).empty()) << "nothing is sent where no hello is known";
}

TEST(ServiceAnswer, AnswersAreJudgedAsTheyArrive) {
  const struct {
    const char* what;
    ServiceKind kind;
    std::string received;
    bool final;
    bool complete;
    ServiceAnswer answer;
    const char* other;
  } cases[] = {
      {"RTMP S0 and S1", ServiceKind::Rtmp, rtmpAnswer(), false, true, ServiceAnswer::Answered, ""},
      {"RTMP S0 only, more to come", ServiceKind::Rtmp, "\x03", false, false, ServiceAnswer::Silent, ""},
      {"RTMP cut short", ServiceKind::Rtmp, "\x03xyz", true, true, ServiceAnswer::OtherService, ""},
      {"HTTP on the RTMP port", ServiceKind::Rtmp, "HTTP/1.1 400 Bad Request\r\n", false, true,
       ServiceAnswer::OtherService, "HTTP"},
      {"HTTP/0.9 page on the RTMP port", ServiceKind::Rtmp, "<!DOCTYPE HTML>\n<html>", false, true,
       ServiceAnswer::OtherService, "HTTP"},
      {"RTSP with our CSeq", ServiceKind::Rtsp, "RTSP/1.0 200 OK\r\nCSeq: 7\r\nPublic: OPTIONS\r\n\r\n", false, true,
       ServiceAnswer::Answered, ""},
      {"RTSP, header names in any case", ServiceKind::Rtsp, "RTSP/1.0 200 OK\r\ncseq:7 \r\n\r\n", false, true,
       ServiceAnswer::Answered, ""},
      {"RTSP with another CSeq", ServiceKind::Rtsp, "RTSP/1.0 200 OK\r\nCSeq: 8\r\n\r\n", false, true,
       ServiceAnswer::OtherService, "RTSP"},
      {"RTSP status line so far", ServiceKind::Rtsp, "RTSP/1.0 2", false, false, ServiceAnswer::Silent, ""},
      {"TLS alert on the RTSP port", ServiceKind::Rtsp, std::string("\x15\x03\x01\x00\x02\x02\x46", 7), false, true,
       ServiceAnswer::OtherService, "TLS"},
      {"SSH banner on the RTSP port", ServiceKind::Rtsp, "SSH-2.0-OpenSSH_9.2\r\n", false, true,
       ServiceAnswer::OtherService, "SSH"},
      {"HTTP status line", ServiceKind::Http, "HTTP/1.0 404 Not Found\r\n", false, true, ServiceAnswer::Answered, ""},
      {"FTP banner on the HTTP port", ServiceKind::Http, "220 ProFTPD Server ready.\r\n", false, true,
       ServiceAnswer::OtherService, "FTP"},
      {"SMTP banner on the HTTP port", ServiceKind::Http, "220 mail.test ESMTP Postfix\r\n", false, true,
       ServiceAnswer::OtherService, "SMTP"},
      {"nothing within the time-out", ServiceKind::Http, "", true, true, ServiceAnswer::Silent, ""},
      {"unrecognised bytes", ServiceKind::Http, "\x01\x02\x03", true, true, ServiceAnswer::OtherService, ""},
      {"no hello, no banner", ServiceKind::None, "", true, true, ServiceAnswer::Unidentified, ""},
      {"no hello, an SSH banner", ServiceKind::None, "SSH-2.0-x\r\n", false, true, ServiceAnswer::OtherService, "SSH"},
      {"no hello, unknown bytes", ServiceKind::None, "\x7f\x00", true, true, ServiceAnswer::Unidentified, ""},
  };
  for (const auto& c : cases) {
    const Judgement j = judgeAnswer(c.kind, c.received, c.final);
    EXPECT_EQ(j.complete, c.complete) << c.what;
    if (!j.complete) continue;
    EXPECT_EQ(j.answer, c.answer) << c.what;
    EXPECT_EQ(j.other, c.other) << c.what;
  }
}

TEST(ServiceAnswer, TextsSayWhatAnswered) {
  EXPECT_EQ(answerText(ServiceAnswer::Answered, ServiceKind::Rtmp, ""), "RTMP answered");
  EXPECT_EQ(answerText(ServiceAnswer::OtherService, ServiceKind::Rtmp, "HTTP"), "another service answered (HTTP)");
  EXPECT_EQ(answerText(ServiceAnswer::OtherService, ServiceKind::Rtmp, ""), "another service answered");
  EXPECT_EQ(answerText(ServiceAnswer::Silent, ServiceKind::Rtsp, ""), "silent after the connection");
  EXPECT_EQ(answerText(ServiceAnswer::Unidentified, ServiceKind::None, ""), "not identified");
  EXPECT_EQ(answerText(ServiceAnswer::NotChecked, ServiceKind::Http, ""), "not checked");
}

}  // namespace
