// The results document of one record, compared whole: every attribute, its value and its place.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "catalogue/provider.h"
#include "catalogue/xml_document.h"
#include "qvapi.h"
#include "reports/results_document.h"
#include "sample_records.h"

namespace {

using namespace qv::engine;
using namespace qv::catalogue;
using qv::reports::buildResultsDocument;
using qv::test::finishedRecord;
using qv::test::sampleRecord;

constexpr int O = PORT_OPEN, C = PORT_CLOSED, T = PORT_NO_ANSWER;

std::string build(TestJob job) {
  auto document = qv::xml::Document::create();
  if (!document || !buildResultsDocument(job, *document)) return "(no document)";
  std::string text = document->toText();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

const std::string kFinishedRoute = R"(<ping send="4" recv="1" lost="3" avg="15" status="OK"/>)"
                                   R"(<traceroute hop="1" ms="15" ip="192.0.2.10" status="OK"/>)";

TEST(ResultsDocument, IsWhatTheRecordHolds) {
  const struct {
    const char* what;
    std::function<TestJob()> job;
    std::string document;
  } cases[] = {
      {"cancelled while the name was resolved",
       [] {
         TestJob job = sampleRecord();
         job.ipText.clear();
         job.hostName = job.displayName = "streams.example";
         job.needsResolve = true;
         job.pingStatus = RES_CANCELLED;
         return job;
       },
       R"(<root aband="0" rband="128" ip="no result" ipname="streams.example" success="uncompleted" pingtestres="cancel")"
       R"( tracerttestres="undone" patchartestres="undone" portstestres="undone" formatstestres="undone"/>)"},

      {"four requests, replies of 10, 20 and 31 ms",
       [] {
         TestJob job = sampleRecord();
         job.pingStatus = RES_OK;
         for (int ms : {10, 20, 31}) job.addEchoTime(ms);
         return job;
       },
       R"(<root aband="0" rband="128" ip="192.0.2.10" ipname="Example" success="uncompleted" pingtestres="ok")"
       R"( pinglogres="ok" tracerttestres="undone" patchartestres="undone" portstestres="undone")"
       R"( formatstestres="undone"><ping send="4" recv="3" lost="1" avg="20" status="OK"/></root>)"},

      {"echo test without a reply",
       [] {
         TestJob job = sampleRecord();
         job.pingStatus = RES_OK;
         return job;
       },
       R"(<root aband="0" rband="128" ip="192.0.2.10" ipname="Example" success="uncompleted" pingtestres="ok")"
       R"( pinglogres="failed" tracerttestres="undone" patchartestres="undone" portstestres="undone")"
       R"( formatstestres="undone"><ping send="4" recv="0" lost="4" avg="0" status="Failed"/></root>)"},

      {"a router that never answered, then the estimate failed",
       [] {
         TestJob job = sampleRecord();
         job.traceStatus = RES_OK;
         for (int hop : {1, 2, 3}) job.beginHop(hop);
         job.setHop(1, 12, "10.0.0.1");
         job.setHop(3, 30, "192.0.2.10");
         job.bandwidthStatus = RES_FAIL;
         return job;
       },
       R"(<root aband="0" rband="128" ip="192.0.2.10" ipname="Example" success="uncompleted" pingtestres="undone")"
       R"( tracerttestres="ok" patchartestres="failed" portstestres="undone" formatstestres="undone">)"
       R"(<traceroute hop="1" ms="12" ip="10.0.0.1" status="OK"/>)"
       R"(<traceroute hop="2" ms="Undefined" ip="Undefined" status="OK"/>)"
       R"(<traceroute hop="3" ms="30" ip="192.0.2.10" status="OK"/></root>)"},

      {"100 kbit/s against 128, Flash MX available",
       [] {
         TestJob job = finishedRecord();
         job.measuredBandwidth = 100;
         return job;
       },
       R"(<root aband="100" rband="128" ip="192.0.2.10" ipname="Example" success="failed" formatres="ok")"
       R"( pingtestres="ok" pinglogres="ok" tracerttestres="ok" patchartestres="ok" step2res="failed")"
       R"( portstestres="ok" portlogres="ok" formatstestres="ok" formatslog="ok">)" +
           kFinishedRoute +
           R"(<pathchar hop="1" band="100" ip="192.0.2.10" rband="128" status="Failed"/>)"
           R"(<port state="Opened" number="1935" name="Flash Server MX: Communication port" type="TCP"/>)"
           R"(<format name="Flash MX" avail="Available" status="OK" criteria="1935 port is Opened"/></root>)"},

      {"no format chosen, 80 open, bandwidth short",
       [] {
         TestJob job = finishedRecord();
         job.checks = CHK_SELF;
         job.measuredBandwidth = 100;
         job.ports.clear();
         job.addPort(80, kProtocolTcp, O);
         return job;
       },
       R"(<root aband="100" rband="128" ip="192.0.2.10" ipname="Example" success="ok" formatres="tcponlyok")"
       R"( pingtestres="ok" pinglogres="ok" tracerttestres="ok" patchartestres="ok" step2res="failed")"
       R"( portstestres="ok" portlogres="ok" formatstestres="ok" formatslog="nores">)" +
           kFinishedRoute +
           R"(<pathchar hop="1" band="100" ip="192.0.2.10" rband="128" status="Failed"/>)"
           R"(<port state="Opened" number="80" name="World Wide Web HTTP" type="TCP"/></root>)"},

      {"no format chosen, 80 closed",
       [] {
         TestJob job = finishedRecord();
         job.checks = CHK_SELF;
         job.ports.clear();
         job.addPort(80, kProtocolTcp, C);
         return job;
       },
       R"(<root aband="256" rband="128" ip="192.0.2.10" ipname="Example" success="failed" formatres="tcponlyfail")"
       R"( pingtestres="ok" pinglogres="ok" tracerttestres="ok" patchartestres="ok" step2res="ok")"
       R"( portstestres="ok" portlogres="failed" formatstestres="ok" formatslog="nores">)" +
           kFinishedRoute +
           R"(<pathchar hop="1" band="256" ip="192.0.2.10" rband="128" status="OK"/>)"
           R"(<port state="Closed" number="80" name="World Wide Web HTTP" type="TCP"/></root>)"},

      // What the estimate rests on follows the attributes older reports have.
      {"a lower bound with its fit",
       [] {
         TestJob job = finishedRecord();
         job.measuredBandwidth = 2250000;
         job.bandwidthBasis = {true, 45, 0.00125, 0.4321};
         return job;
       },
       R"(<root aband="2250000" rband="128" abandatleast="1" ip="192.0.2.10" ipname="Example" success="ok")"
       R"( formatres="ok" pingtestres="ok" pinglogres="ok" tracerttestres="ok" patchartestres="ok" step2res="ok")"
       R"( portstestres="ok" portlogres="ok" formatstestres="ok" formatslog="ok">)" +
           kFinishedRoute +
           R"(<pathchar hop="1" band="2250000" ip="192.0.2.10" rband="128" status="OK" atleast="1" sizes="45")"
           R"( slope="0.0013" fit="0.4321"/>)"
           R"(<port state="Opened" number="1935" name="Flash Server MX: Communication port" type="TCP"/>)"
           R"(<format name="Flash MX" avail="Available" status="OK" criteria="1935 port is Opened"/></root>)"},

      {"port stage failed after a result",
       [] {
         TestJob job = finishedRecord();
         job.portsStatus = RES_FAIL;
         return job;
       },
       R"(<root aband="256" rband="128" ip="192.0.2.10" ipname="Example" success="uncompleted")"
       R"( pingtestres="ok" pinglogres="ok" tracerttestres="ok" patchartestres="ok" step2res="ok")"
       R"( portstestres="failed" formatstestres="undone">)" +
           kFinishedRoute + R"(<pathchar hop="1" band="256" ip="192.0.2.10" rband="128" status="OK"/></root>)"},

      {"every format chosen, none available",
       [] {
         TestJob job = finishedRecord();
         job.checks = CHK_SELF | kAllFormats;
         job.ports.clear();
         for (int port : {80, 554, 1755, 1935, 6060, 7070}) job.addPort(port, kProtocolTcp, T);
         return job;
       },
       R"(<root aband="256" rband="128" ip="192.0.2.10" ipname="Example" success="failed" formatres="failed")"
       R"( pingtestres="ok" pinglogres="ok" tracerttestres="ok" patchartestres="ok" step2res="ok")"
       R"( portstestres="ok" portlogres="failed" formatstestres="ok" formatslog="failed">)" +
           kFinishedRoute +
           R"(<pathchar hop="1" band="256" ip="192.0.2.10" rband="128" status="OK"/>)"
           R"(<port state="Timeout" number="80" name="World Wide Web HTTP" type="TCP"/>)"
           R"(<port state="Timeout" number="554" name="Real Time Streaming: Control Protocol port" type="TCP"/>)"
           R"(<port state="Timeout" number="1755" name="MS-Streaming: Communication port" type="TCP"/>)"
           R"(<port state="Timeout" number="1935" name="Flash Server MX: Communication port" type="TCP"/>)"
           R"(<port state="Timeout" number="6060" name="QT Streaming: Communication port" type="TCP"/>)"
           R"(<port state="Timeout" number="7070" name="Real Media Streaming: Communication port" type="TCP"/>)"
           R"(<format name="Flash MX" avail="Not available" status="Failed" criteria="1935 port is Opened"/>)"
           R"(<format name="Quicktime" avail="Not available" status="Failed" criteria="554 and 7070 or 80 port is Opened"/>)"
           R"(<format name="Real media" avail="Not available" status="Failed" criteria="554 or 6060 and 7070 port is Opened"/>)"
           R"(<format name="WMedia" avail="Not available" status="Failed" criteria="1755 port is Opened"/></root>)"},

      {"two formats of four, in arrival order, an unnamed and a UDP port",
       [] {
         TestJob job = finishedRecord();
         job.checks = CHK_SELF | CHK_DTYPE_WM | CHK_DTYPE_QT;
         job.ports.clear();
         job.addPort(7070, kProtocolTcp, O);
         job.addPort(554, kProtocolTcp, O);
         job.addPort(8080, kProtocolTcp, C);
         job.addPort(554, kProtocolUdp, O);
         return job;
       },
       R"(<root aband="256" rband="128" ip="192.0.2.10" ipname="Example" success="ok" formatres="ok")"
       R"( pingtestres="ok" pinglogres="ok" tracerttestres="ok" patchartestres="ok" step2res="ok")"
       R"( portstestres="ok" portlogres="ok" formatstestres="ok" formatslog="ok">)" +
           kFinishedRoute +
           R"(<pathchar hop="1" band="256" ip="192.0.2.10" rband="128" status="OK"/>)"
           R"(<port state="Opened" number="7070" name="Real Media Streaming: Communication port" type="TCP"/>)"
           R"(<port state="Opened" number="554" name="Real Time Streaming: Control Protocol port" type="TCP"/>)"
           R"(<port state="Closed" number="8080" name="" type="TCP"/>)"
           R"(<port state="Opened" number="554" name="" type="UDP"/>)"
           R"(<format name="Quicktime" avail="Available" status="OK" criteria="554 and 7070 or 80 port is Opened"/>)"
           R"(<format name="WMedia" avail="Not available" status="Failed" criteria="1755 port is Opened"/></root>)"},

      {"services checked: each port says what answered, after its older attributes",
       [] {
         TestJob job = finishedRecord();
         job.servicesChecked = true;
         job.ports.clear();
         job.addPort(1935, kProtocolTcp, O);
         job.addPort(554, kProtocolTcp, C);
         job.ports.begin()->second.service = qv::stream::ServiceAnswer::OtherService;
         job.ports.begin()->second.other = "HTTP";
         return job;
       },
       R"(<root aband="256" rband="128" ip="192.0.2.10" ipname="Example" success="failed" formatres="failed")"
       R"( pingtestres="ok" pinglogres="ok" tracerttestres="ok" patchartestres="ok" step2res="ok")"
       R"( portstestres="ok" portlogres="ok" formatstestres="ok" formatslog="failed">)" +
           kFinishedRoute +
           R"(<pathchar hop="1" band="256" ip="192.0.2.10" rband="128" status="OK"/>)"
           R"(<port state="Opened" number="1935" name="Flash Server MX: Communication port" type="TCP")"
           R"x( service="another service answered (HTTP)"/>)x"
           R"(<port state="Closed" number="554" name="Real Time Streaming: Control Protocol port" type="TCP")"
           R"( service="not checked"/>)"
           R"(<format name="Flash MX" avail="Not available" status="Failed" criteria="1935 port is Opened"/></root>)"},

      {"a stream checked without the stages: its answer and its variants, after the formats",
       [] {
         TestJob job = sampleRecord();
         job.streamCheck = true;
         job.streamRequest.url = "http://media.test/a.m3u8";
         job.streamRequest.withStages = false;
         job.streamStatus = RES_OK;
         job.stream.protocol = "HLS";
         job.stream.outcome = qv::stream::StreamOutcome::Answered;
         job.stream.answer = "1 variant, 1 playable";
         job.stream.elapsedMs = 2500.7;
         qv::stream::VariantResult v;
         v.bandwidth = 1100000;
         v.width = 320;
         v.height = 180;
         v.rate = 4800000;
         v.measured = v.playable = true;
         v.firstByteMs = 3;
         v.startupMs = 40;
         v.segments = 4;
         v.bytes = 560000;
         v.uri = "http://media.test/v\x01.m3u8";
         job.stream.variants.push_back(v);
         return job;
       },
       R"(<root aband="0" rband="128" ip="192.0.2.10" ipname="Example" success="ok" pingtestres="undone")"
       R"( tracerttestres="undone" patchartestres="undone" portstestres="undone" formatstestres="undone")"
       R"( streamtestres="ok"><stream protocol="HLS" url="http://media.test/a.m3u8" outcome="answered" status="OK")"
       R"( answer="1 variant, 1 playable" error="" live="no" ms="2500"/>)"
       R"(<variant bandwidth="1100000" resolution="320x180" rate="4800000" ttfb="3" startup="40" segments="4")"
       R"( bytes="560000" playable="yes" status="OK" uri="http://media.test/v?.m3u8" error=""/></root>)"},

      {"a name with quotes, an ampersand and angle brackets",
       [] {
         TestJob job = sampleRecord();
         job.displayName = R"(Tom's "Best" <b>Streams</b> & Co)";
         return job;
       },
       R"(<root aband="0" rband="128" ip="192.0.2.10" ipname="Tom's &quot;Best&quot; &lt;b&gt;Streams&lt;/b&gt; &amp; Co")"
       R"( success="uncompleted" pingtestres="undone" tracerttestres="undone" patchartestres="undone")"
       R"( portstestres="undone" formatstestres="undone"/>)"},
  };
  for (const auto& c : cases) EXPECT_EQ(build(c.job()), c.document) << c.what;
}

TEST(ResultsDocument, StoresTheTcpPortNamesInTheRecord) {
  TestJob job = sampleRecord();
  job.tcpPortNames[80] = "something else";
  auto document = qv::xml::Document::create();
  ASSERT_TRUE(buildResultsDocument(job, *document));
  EXPECT_EQ(job.tcpPortNames, (std::map<std::int32_t, std::string>{
                                  {80, "World Wide Web HTTP"},
                                  {554, "Real Time Streaming: Control Protocol port"},
                                  {1755, "MS-Streaming: Communication port"},
                                  {1935, "Flash Server MX: Communication port"},
                                  {6060, "QT Streaming: Communication port"},
                                  {7070, "Real Media Streaming: Communication port"},
                              }));
  EXPECT_TRUE(job.udpPortNames.empty());
}

}  // namespace
