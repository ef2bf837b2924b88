/* QvApi: asynchronous network probes behind twelve C functions.
 *
 * Every probe runs on a thread of its own and reports by messages posted to the caller's window
 * or thread (isThread 0: target is a window handle; otherwise a thread identifier). A start
 * function returns the probe's handle, 0 when it was not started; the cancel functions block
 * until the probe's thread has ended. Names are resolved with QvResolveDNS; the other probes take
 * a dotted IPv4 address or an IPv6 literal.
 *
 * IPv6: the IPv4 messages keep their numbers and meanings. An IPv6 address travels as its text
 * (RFC 5952 compressed form) in the runtime's text table (qv/platform/text_table.h), in messages
 * of their own numbers whose parameter is the text's key; the receiver reads the text and removes
 * the key once. A name resolution reports IPv6 addresses only when the calling thread asked for
 * them (qv/platform/probe_mode.h); a probe aimed at an IPv6 literal speaks ICMPv6 or TCP over
 * IPv6 and posts the messages of its IPv4 kin, PM_TRACE_HOP6 standing in for PM_TRACE_HOP. */
#ifndef QVAPI_H
#define QVAPI_H

#ifdef __cplusplus
extern "C" {
#endif

#define QVAPI_EXPORT __attribute__((visibility("default")))

QVAPI_EXPORT int QvInitialize(void);
QVAPI_EXPORT int QvCleanup(void);

QVAPI_EXPORT int QvResolveDNS(const char* host, unsigned int target, int isThread);
QVAPI_EXPORT int QvCancelResolve(int handle);

QVAPI_EXPORT int QvDoPing(const char* host, int timeoutMs, int count, unsigned int target, int isThread);
QVAPI_EXPORT int QvCancelPing(int handle);

QVAPI_EXPORT int QvDoTracert(const char* host, int probesPerHop, int timeoutMs, int maxHops, unsigned int target,
                             int isThread);
QVAPI_EXPORT int QvCancelTracert(int handle);

QVAPI_EXPORT int QvDoPathchar(const char* host, int timeoutMs, unsigned int target, int isThread);
QVAPI_EXPORT int QvCancelPathchar(int handle);

/* ports is borrowed, not copied: keep it unchanged until PM_PORTS_DONE or the cancel's return. */
QVAPI_EXPORT int QvDoPortsProbe(const char* host, int timeoutMs, const int* ports, int portCount, unsigned int target,
                                int isThread);
QVAPI_EXPORT int QvCancelPortsProbe(int handle);

/* Messages posted to the caller: (first parameter, second parameter). */
enum QvProbeMessage {
  PM_RESOLVE_DONE = 3024,     /* 1 success / 0 failure, error code */
  PM_RESOLVE_ADDRESS = 3025,  /* IPv4 address in network byte order, 0 */
  PM_RESOLVE_ADDRESS6 = 3026, /* text key of an IPv6 address, 0 */
  PM_PROGRESS = 3044,         /* PROGRESS_*, percentage 0 to 100 */
  PM_CANCEL = 3064,           /* to a probe's thread: stop */
  PM_PING_SENT = 3084,        /* request number from 1, 0 */
  PM_PING_REPLY = 3085,       /* request number, round-trip ms */
  PM_PING_TIMEOUT = 3086,     /* request number, 0 */
  PM_PING_DONE = 3088,        /* 1 finished / 0 failed, error code */
  PM_TRACE_HOP_START = 3094,  /* time-to-live, 0 */
  PM_TRACE_HOP = 3098,        /* mean ms << 16 | time-to-live, responder address */
  PM_TRACE_DONE = 3099,       /* 1 finished / 0 failed, last time-to-live or error code */
  PM_TRACE_HOP6 = 3100,       /* mean ms << 16 | hop limit, text key of the responder (0: none) */
  PM_PORT_CONNECTING = 3105,  /* port, 0 */
  PM_PORT_RESULT = 3106,      /* port, PORT_OPEN / PORT_CLOSED / PORT_NO_ANSWER */
  PM_PORTS_DONE = 3107,       /* 1 finished / 0 failed, error code */
  PM_PATHCHAR_START = 3119,   /* 0, 0 */
  PM_PATHCHAR_RESULT = 3120,  /* bandwidth estimate in kbit/s, what it rests on (QV_PATHCHAR_*) */
  PM_PATHCHAR_DONE = 3121     /* 1 finished / 0 failed, error code */
};

/* PM_PATHCHAR_RESULT's second parameter: what the estimate rests on (0 when there is no estimate).
 * The estimate is 16 / slope of the line through the smallest round trip of each request size. */
#define QV_PATHCHAR_AT_LEAST 0x1u
/* The estimate is a lower bound: the slope could not be told from zero (a path faster than the
 * series resolves). */
static inline int QvPathcharAtLeast(unsigned long long l) { return (l & QV_PATHCHAR_AT_LEAST) != 0; }
/* How many request sizes the fit rests on (at most 45). */
static inline unsigned QvPathcharSizes(unsigned long long l) { return (l >> 8) & 0xFFu; }
/* The fit's quality: the share of the minima's spread that the line explains (R²), times 10000. */
static inline unsigned QvPathcharFit(unsigned long long l) { return (l >> 16) & 0xFFFFu; }
/* The slope in picoseconds per byte; 0 where the parameter holds only 32 bits. */
static inline unsigned long long QvPathcharSlopePs(unsigned long long l) {
  return sizeof(l) > 4 && sizeof(void*) >= 8 ? l >> 32 : 0;
}

enum QvProgressKind { PROGRESS_PING = 1, PROGRESS_PATHCHAR = 3, PROGRESS_PORTS = 4 };

enum QvPortState { PORT_OPEN = 1, PORT_CLOSED = 2, PORT_NO_ANSWER = 3 };

/* Error codes of the probes; any other code is a Windows Sockets number passed on unchanged. */
enum QvProbeError { PERR_RESOURCE = 22, PERR_BAD_ADDRESS = 24, PERR_NOT_OPEN = 10058 };

#ifdef __cplusplus
}
#endif

#endif /* QVAPI_H */
