#include "outstanding_echo.h"

#include <atomic>

namespace qv::probe {

bool isAboutOurRequest(const EchoAnswer& answer, std::uint16_t identifier, std::uint32_t destination) {
  if (answer.identifier != identifier) return false;
  // An error quotes the request it is about: one to another destination is not about this probe.
  return answer.kind == EchoAnswer::Kind::Reply || answer.quotedDestination == destination;
}

std::uint16_t nextRequestSequence() {
  static std::atomic<std::uint16_t> counter{0};
  for (;;) {
    const auto sequence = static_cast<std::uint16_t>(counter.fetch_add(1) + 1);
    if (sequence != 0) return sequence;
  }
}

std::optional<EchoAnswer> OutstandingEcho::answerIn(const std::uint8_t* datagram, std::size_t size) const {
  if (!waiting_) return std::nullopt;
  const auto answer = echoAnswer(datagram, size);
  if (!answer || !isAboutOurRequest(*answer, identifier_, destination_) || answer->sequence != sequence_)
    return std::nullopt;
  return answer;
}

}  // namespace qv::probe
