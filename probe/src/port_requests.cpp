#include "port_requests.h"

#include "qv/platform/socket_errors.h"

namespace qv::probe {

PortRequests::PortRequests(unsigned portCount) : portCount_(portCount), enough_(portCount) {}

std::optional<unsigned> PortRequests::nextToConnect() const {
  if (over_ || final_ || next_ >= enough_ || entries_.size() >= kWindow) return std::nullopt;
  return next_;
}

void PortRequests::add(Entry entry) {
  if (!nextToConnect()) return;
  entries_.push_back(entry);
  ++next_;
}

void PortRequests::connecting() { add({}); }

void PortRequests::failedBeforeConnecting(int error) {
  const unsigned index = next_;
  add({State::FailedBefore, Outcome::Open, error});
  // The run ends at this port at the latest.
  if (index < enough_) enough_ = index;
}

void PortRequests::failedToConnect(int error) {
  const unsigned index = next_;
  add({State::FailedAt, Outcome::Open, error});
  if (index < enough_) enough_ = index;
}

bool PortRequests::ended(unsigned index, Outcome outcome) {
  if (over_ || index < reported_ || index - reported_ >= entries_.size()) return false;
  Entry& entry = entries_[index - reported_];
  if (entry.state != State::Connecting) return false;
  entry.state = State::Ended;
  entry.outcome = outcome;
  // After an unreachable port, the one-at-a-time probe starts the next port's connect and fails:
  // the messages end there. On the wire, the later ports of the window were connected already;
  // only no further connect starts.
  if (outcome == Outcome::HostUnreachable && index + 2 < enough_) enough_ = index + 2;
  return true;
}

PortRequests::Report PortRequests::nextReport() {
  if (over_) return {};
  if (final_) {
    over_ = true;
    return *final_;
  }
  for (;;) {
    if (entries_.empty()) return {};
    const Entry& entry = entries_.front();
    if (!connectingPosted_) {
      if (entry.state == State::FailedBefore) {
        over_ = true;
        return {Report::Kind::Failed, reported_, 0, 0, entry.error};
      }
      connectingPosted_ = true;
      return {Report::Kind::Connecting, reported_};
    }
    if (entry.state == State::FailedAt) {
      over_ = true;
      return {Report::Kind::Failed, reported_, 0, 0, entry.error};
    }
    if (afterUnreachable_) {
      over_ = true;
      return {Report::Kind::Failed, reported_, 0, 0, wsa::HostUnreachable};
    }
    if (entry.state == State::Connecting) return {};
    const Outcome outcome = entry.outcome;
    const unsigned index = reported_;
    entries_.pop_front();
    ++reported_;
    connectingPosted_ = false;
    if (outcome == Outcome::HostUnreachable) {
      // No result for this port; the next one's connect is reported, then the failure.
      if (reported_ >= portCount_) {
        over_ = true;
        return {Report::Kind::Failed, index, 0, 0, wsa::HostUnreachable};
      }
      afterUnreachable_ = true;
      continue;
    }
    const int state = outcome == Outcome::Open ? 1 : outcome == Outcome::Closed ? 2 : 3;
    const double percent = static_cast<double>(index + 1) / portCount_ * 100.0;
    if (reported_ >= portCount_) final_ = Report{Report::Kind::Finished};
    return {Report::Kind::Result, index, state, static_cast<int>(percent)};
  }
}

}  // namespace qv::probe
