// HLS and DASH over HTTP(S): the playlist or manifest, its variants with their declared
// bandwidth and size, and, from the top variant down, segments downloaded for a bounded time
// each, as a player would fetch them, to see which variants this connection can carry.
#pragma once

#include "stream/stream_result.h"

namespace qv::stream {

// The address's answer decides: a playlist beginning with #EXTM3U is HLS, an XML document DASH.
StreamResult checkHttpStream(const StreamRequest& request);

}  // namespace qv::stream
