#include "ftp_session.h"

#include "curl_library.h"
#include "netrc.h"

#include <cctype>

namespace qv::catalogue {
namespace {

CURLM* multi(void* p) { return static_cast<CURLM*>(p); }
CURL* easy(void* p) { return static_cast<CURL*>(p); }

}  // namespace

bool isServerSetting(const std::string& server) {
  if (server.empty() || server.size() > 255) return false;
  const auto colon = server.rfind(':');
  const std::string host = colon == std::string::npos ? server : server.substr(0, colon);
  if (host.empty()) return false;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  if (colon != std::string::npos) {
    const std::string port = server.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (char c : port)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    if (std::stoi(port) < 1 || std::stoi(port) > 65535) return false;
  }
  return true;
}

FtpSession::FtpSession(const std::string& server, const std::string& account, const std::string& password)
    : account_(account), password_(password) {
  if (!isServerSetting(server)) return;
  if (hasControlCharacter(account) || hasControlCharacter(password)) return;  // would end the login line early
  curl_ = curlLibrary();
  if (!curl_) return;
  host_ = server.substr(0, server.rfind(':') == std::string::npos ? server.size() : server.rfind(':'));
  base_ = "ftp://" + server + "/";
  multi_ = curl_->multiInit();
  easy_ = curl_->easyInit();
  if (!easy_) return;
  CURL* e = easy(easy_);
  curl_->easySetopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_->easySetopt(e, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
  curl_->easySetopt(e, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  curl_->easySetopt(e, CURLOPT_USERNAME, account_.c_str());
  curl_->easySetopt(e, CURLOPT_PASSWORD, password_.c_str());
  curl_->easySetopt(e, CURLOPT_FTP_USE_EPSV, 1L);  // passive: EPSV, then PASV
  curl_->easySetopt(e, CURLOPT_TRANSFERTEXT, 0L);  // binary
  curl_->easySetopt(e, CURLOPT_WRITEFUNCTION, &FtpSession::collect);
  curl_->easySetopt(e, CURLOPT_WRITEDATA, this);
}

FtpSession::~FtpSession() {
  abandon();
  if (easy_) curl_->easyCleanup(easy(easy_));
  if (multi_) curl_->multiCleanup(multi(multi_));
}

bool FtpSession::start(const std::string& path, bool body) {
  if (!valid() || busy_) return false;
  CURL* e = easy(easy_);
  const std::string url = base_ + path;
  curl_->easySetopt(e, CURLOPT_URL, url.c_str());
  curl_->easySetopt(e, CURLOPT_NOBODY, body ? 0L : 1L);
  curl_->easySetopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(body ? limit_ : 0));
  if (curl_->multiAddHandle(multi(multi_), e) != CURLM_OK) return false;
  busy_ = true;
  return true;
}

bool FtpSession::startLogin() {
  into_ = nullptr;
  return start("", false);
}

bool FtpSession::startSize(const std::string& path) {
  into_ = nullptr;
  size_ = -1;
  return start(path, false);
}

bool FtpSession::startRead(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& into) {
  into.clear();
  into_ = &into;
  limit_ = limit;
  return start(path, true);
}

std::size_t FtpSession::collect(char* data, std::size_t size, std::size_t count, void* self) {
  auto* session = static_cast<FtpSession*>(self);
  const std::size_t bytes = size * count;
  if (!session->into_) return bytes;
  // A file that grew since its size was taken fails here, before more than the limit is held.
  if (session->into_->size() + bytes > session->limit_) return 0;
  session->into_->insert(session->into_->end(), data, data + bytes);
  return bytes;
}

FtpSession::Outcome FtpSession::wait(int wakeFd, int timeoutMs) {
  if (!busy_) return Outcome::Failed;
  curl_waitfd extra{};
  extra.fd = wakeFd;
  extra.events = CURL_WAIT_POLLIN;
  int running = 0;
  curl_->multiPerform(multi(multi_), &running);
  if (running != 0) {
    curl_->multiPoll(multi(multi_), wakeFd >= 0 ? &extra : nullptr, wakeFd >= 0 ? 1 : 0,
                     timeoutMs < 0 ? 1000 : timeoutMs, nullptr);
    curl_->multiPerform(multi(multi_), &running);
  }
  int left = 0;
  while (CURLMsg* message = curl_->multiInfoRead(multi(multi_), &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    const CURLcode result = message->data.result;
    curl_->multiRemoveHandle(multi(multi_), easy(easy_));
    busy_ = false;
    if (result == CURLE_OK) {
      curl_off_t length = -1;
      curl_->easyGetinfo(easy(easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (!into_) size_ = length;
      return Outcome::Completed;
    }
    return Outcome::Failed;
  }
  return Outcome::Pending;
}

void FtpSession::abandon() {
  if (busy_) curl_->multiRemoveHandle(multi(multi_), easy(easy_));
  busy_ = false;
  // Closing the handles' connections now, not when the server gives up.
  if (multi_) {
    curl_->multiCleanup(multi(multi_));
    multi_ = curl_->multiInit();
  }
}

}  // namespace qv::catalogue
