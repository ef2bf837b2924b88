#include "trace_requests.h"

#include <algorithm>

namespace qv::probe {

TraceRequests::TraceRequests(int probesPerHop, int maxHops, std::uint64_t timeoutMicros)
    : probesPerHop_(probesPerHop), maxHops_(maxHops), timeoutMicros_(timeoutMicros) {}

std::optional<TraceRequests::Request> TraceRequests::nextToSend() const {
  if (ended_ || finalReport_ || sendFailed_ || entries_.size() >= kWindow) return std::nullopt;
  const auto ttl = static_cast<int>(nextOrdinal_ / static_cast<std::uint64_t>(probesPerHop_)) + 1;
  if (ttl > maxHops_) return std::nullopt;
  // Beyond the destination nothing more is learnt; and a one-at-a-time trace would have
  // stopped at the request the destination answered.
  if (destinationTtl_ != 0 && ttl > destinationTtl_) return std::nullopt;
  // Sequence numbers from 1, so that they never look like the one-at-a-time trace's 0.
  return Request{ttl, static_cast<std::uint16_t>(1 + nextOrdinal_ % 0xFFFF)};
}

void TraceRequests::sent(std::uint64_t nowMicros) {
  const auto next = nextToSend();
  if (!next) return;
  Entry entry{next->ttl, next->sequence};
  entry.sentMicros = nowMicros;
  entries_.push_back(entry);
  ++nextOrdinal_;
}

void TraceRequests::sendFailed(int error) {
  const auto next = nextToSend();
  if (!next) return;
  Entry entry{next->ttl, next->sequence, State::SendFailed};
  entry.error = error;
  entries_.push_back(entry);
  ++nextOrdinal_;
  sendFailed_ = true;  // as a one-at-a-time trace, nothing goes out after a failed send
}

bool TraceRequests::answered(std::uint16_t sequence, Answer kind, std::uint32_t responder, std::uint64_t nowMicros) {
  for (auto& entry : entries_) {
    if (entry.sequence != sequence || entry.state != State::Waiting) continue;
    if (kind == Answer::Unreachable) {
      entry.state = State::NoAnswer;
      return true;
    }
    entry.state = State::Answered;
    entry.roundTripMicros = nowMicros - entry.sentMicros;
    entry.responder = responder;
    entry.reply = kind == Answer::Reply;
    if (entry.reply && (destinationTtl_ == 0 || entry.ttl < destinationTtl_)) destinationTtl_ = entry.ttl;
    return true;
  }
  return false;
}

template <class Entries, class Each>
void TraceRequests::forEachDeadline(Entries& entries, std::uint64_t timeoutMicros, Each each) {
  // From the newest request back, so that the answers sent after each request are known.
  std::uint64_t longestLater = 0;
  bool laterAnswered = false;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->state == State::Waiting) {
      std::uint64_t deadline = it->sentMicros + timeoutMicros;
      if (laterAnswered)
        deadline = std::min(deadline, it->sentMicros + std::max(kGiveUpMultiple * longestLater, kGiveUpFloorMicros));
      each(*it, deadline);
    } else if (it->state == State::Answered) {
      laterAnswered = true;
      longestLater = std::max(longestLater, it->roundTripMicros);
    }
  }
}

void TraceRequests::expire(std::uint64_t nowMicros) {
  forEachDeadline(entries_, timeoutMicros_, [&](Entry& entry, std::uint64_t deadline) {
    if (nowMicros >= deadline) entry.state = State::NoAnswer;
  });
}

std::optional<std::uint64_t> TraceRequests::nextDeadline() const {
  std::optional<std::uint64_t> earliest;
  forEachDeadline(entries_, timeoutMicros_, [&](const Entry&, std::uint64_t deadline) {
    if (!earliest || deadline < *earliest) earliest = deadline;
  });
  return earliest;
}

std::size_t TraceRequests::waiting() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.state == State::Waiting; }));
}

TraceRequests::Report TraceRequests::nextReport() {
  if (ended_) return {};
  if (finalReport_) {
    ended_ = true;
    return *finalReport_;
  }
  if (!hopStartPosted_) {
    hopStartPosted_ = true;
    return {Report::Kind::HopStart, hop_};
  }
  while (!entries_.empty() && entries_.front().state != State::Waiting) {
    const Entry entry = entries_.front();
    entries_.pop_front();
    if (entry.state == State::SendFailed) {
      ended_ = true;
      return {Report::Kind::Failed, entry.ttl, 0, 0, entry.error};
    }
    if (entry.state == State::Answered) {
      ++answers_;
      rttSumMs_ += static_cast<std::uint32_t>(entry.roundTripMicros / 1000);
      responder_ = entry.responder;
    }
    ++reportedInHop_;
    if (!entry.reply && reportedInHop_ < probesPerHop_) continue;
    Report hop{Report::Kind::Hop, hop_, answers_ == 0 ? 0 : rttSumMs_ / static_cast<std::uint32_t>(answers_),
               responder_};
    if (entry.reply || hop_ >= maxHops_) {
      finalReport_ = Report{Report::Kind::Finished, hop_};
      entries_.clear();  // what is still in flight belongs to hops that are never reported
    }
    ++hop_;
    reportedInHop_ = 0;
    hopStartPosted_ = false;
    answers_ = 0;
    rttSumMs_ = 0;
    responder_ = 0;
    return hop;
  }
  return {};
}

}  // namespace qv::probe
