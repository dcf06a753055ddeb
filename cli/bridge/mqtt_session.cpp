/*
 * Runs one libmosquitto client as a three-state machine (idle, connecting, connected) driven only
 * by Service() on the caller's thread. The constructor sets the will, the login and TLS before any
 * connection. Service() either starts a connection try when `nextTry_` is due or runs
 * mosquitto_loop, which calls OnConnect, OnPublish and OnMessage back into this object through the
 * userdata pointer. Every failure goes through Lost(), which either sets `fatal_` or schedules the
 * next try with a doubling delay. Publish, Subscribe and Close act only while connected.
 */
#include "mqtt_session.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace rq30::cli {

namespace {

constexpr int kKeepAliveS = 30;
// Cap of the back-off: after a drop the tries come 1, 2, 4, 8, 16, 30, 30 ... seconds apart.
constexpr std::chrono::seconds kMaxDelay{30};

// Turns any libmosquitto error code into BridgeUsageError, so a refused option ends the bridge at
// start.
void Check(int rc, const std::string& what) {
  if (rc != MOSQ_ERR_SUCCESS) {
    throw BridgeUsageError(what + ": " + mosquitto_strerror(rc));
  }
}

// A TLS handshake that fails shows as EPROTO after the failed call.
bool TlsFault(int rc, int error) { return rc == MOSQ_ERR_TLS || error == EPROTO; }

}  // namespace

MqttSession::MqttSession(const BridgeOptions& o, const std::string& password,
                         const std::string& clientId, const std::string& willTopic,
                         std::ostream& err)
    : broker_(o.broker), err_(err) {
  mosquitto_lib_init();
  // `this` as userdata is how the static callbacks find the session, so the object must stay where
  // it is; copying is deleted for that reason.
  mosq_ = mosquitto_new(clientId.c_str(), true, this);
  if (!mosq_) throw BridgeUsageError("cannot make an MQTT client");
  // MQTT 3.1.1, so the CONNACK codes that Lost() tests are read as that version defines them.
  mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  mosquitto_connect_callback_set(mosq_, &MqttSession::OnConnect);
  mosquitto_publish_callback_set(mosq_, &MqttSession::OnPublish);
  mosquitto_message_callback_set(mosq_, &MqttSession::OnMessage);
  static const char kOffline[] = "offline";
  // The size leaves out the terminating NUL, so the will payload is the seven letters only, sent
  // at QoS 1 and retained.
  Check(mosquitto_will_set(mosq_, willTopic.c_str(), sizeof kOffline - 1, kOffline, 1, true),
        "last will");
  if (!o.user.empty()) {
    // A password is passed only when a password file was given; otherwise the broker gets the user
    // name alone.
    Check(mosquitto_username_pw_set(mosq_, o.user.c_str(),
                                    o.passwordFile.empty() ? nullptr : password.c_str()),
          "--user");
  }
  if (o.broker.tls) {
    if (!o.cafile.empty() || !o.cert.empty()) {
      // libmosquitto wants a CA source beside a client certificate.
      Check(mosquitto_tls_set(mosq_, o.cafile.empty() ? nullptr : o.cafile.c_str(),
                              o.cafile.empty() ? "/etc/ssl/certs" : nullptr,
                              o.cert.empty() ? nullptr : o.cert.c_str(),
                              o.key.empty() ? nullptr : o.key.c_str(), nullptr),
            "TLS files");
    } else {
      Check(mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1), "system CA certificates");
    }
    if (o.insecure) {
      // Turns off both certificate verification and the host-name check.
      Check(mosquitto_tls_opts_set(mosq_, 0 /* SSL_VERIFY_NONE */, nullptr, nullptr), "--insecure");
      Check(mosquitto_tls_insecure_set(mosq_, true), "--insecure");
    }
  }
}

MqttSession::~MqttSession() {
  mosquitto_destroy(mosq_);
  mosquitto_lib_cleanup();
}

std::string MqttSession::Where() const {
  return "broker " + broker_.host + ":" + std::to_string(broker_.port);
}

void MqttSession::TryConnect() {
  // Both are cleared so that Lost() sees only this attempt's CONNACK refusal and errno, not those
  // of an earlier one.
  connackCode_ = 0;
  errno = 0;
  const int rc =
      triedOnce_ ? mosquitto_reconnect_async(mosq_)
                 : mosquitto_connect_async(mosq_, broker_.host.c_str(), broker_.port, kKeepAliveS);
  triedOnce_ = true;
  if (rc == MOSQ_ERR_SUCCESS) {
    // Success only means the try has started; OnConnect moves the state to connected.
    state_ = State::kConnecting;
  } else {
    Lost(rc, errno);
  }
}

void MqttSession::Lost(int rc, int error) {
  const State was = state_;
  state_ = State::kIdle;
  // No DISCONNECT here: libmosquitto has closed the socket, and a clean
  // DISCONNECT would make the broker drop the will.
  std::string why = rc == MOSQ_ERR_ERRNO && error ? std::strerror(error) : mosquitto_strerror(rc);
  if (connackCode_) why = mosquitto_connack_string(connackCode_);
  const bool refused = connackCode_ == 4 || connackCode_ == 5;  // credentials, not authorised
  // Only before the first accepted connection do a TLS fault or a refused login end the bridge;
  // once connected, the same faults are retried.
  if (!everConnected_ && (TlsFault(rc, error) || refused)) {
    err_ << "rq30ctl: " << Where() << ": " << (refused ? why : "TLS handshake failed (" + why + ")")
         << "; giving up\n";
    fatal_ = true;
    return;
  }
  // A drop from connected is reported every time and restarts the back-off at 1 s. It also re-arms
  // the "cannot connect" message, which otherwise appears once per run of failures.
  if (was == State::kConnected) {
    err_ << "rq30ctl: " << Where() << ": connection lost (" << why << "); reconnecting\n";
    delay_ = std::chrono::seconds(1);
    reportedUnreachable_ = false;
  } else if (!reportedUnreachable_) {
    err_ << "rq30ctl: " << Where() << ": cannot connect (" << why
         << "); trying again with back-off, at most 30 s apart\n";
    reportedUnreachable_ = true;
  }
  // The current delay is used, then doubled for the next failure: delay 1 s gives a try in 1 s,
  // and then 2 s is stored.
  nextTry_ = Clock::now() + delay_;
  delay_ = std::min(delay_ * 2, kMaxDelay);
}

bool MqttSession::Service(int ms) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  while (!fatal_) {
    const Clock::time_point now = Clock::now();
    if (now >= end) break;
    const int left =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count());
    if (state_ == State::kIdle) {
      if (now >= nextTry_) {
        TryConnect();
        // Continues so that the new state is handled in the same pass.
        continue;
      }
      const auto wait = std::min(end, nextTry_) - now;
      // Sleeps in slices of at most 50 ms until the due try or the end, whichever comes first.
      std::this_thread::sleep_for(std::min<Clock::duration>(wait, std::chrono::milliseconds(50)));
      continue;
    }
    errno = 0;
    // The loop timeout is 1 to 100 ms and never beyond what is left; a remainder under 1 ms rounds
    // to 0, which becomes 1.
    const int rc = mosquitto_loop(mosq_, std::max(1, std::min(left, 100)), 1);
    if (rc != MOSQ_ERR_SUCCESS) Lost(rc, errno);
  }
  return !fatal_;
}

bool MqttSession::Publish(const std::string& topic, const std::string& payload, int qos,
                          bool retain) {
  if (state_ != State::kConnected) return false;
  return mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                           payload.data(), qos, retain) == MOSQ_ERR_SUCCESS;
}

bool MqttSession::Subscribe(const std::string& topic) {
  if (state_ != State::kConnected) return false;
  return mosquitto_subscribe(mosq_, nullptr, topic.c_str(), 1) == MOSQ_ERR_SUCCESS;
}

void MqttSession::Close(const std::string& topic, const std::string& payload, int ms) {
  if (state_ != State::kConnected) return;
  int mid = -1;
  if (mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                        payload.data(), 1, true) == MOSQ_ERR_SUCCESS) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    // Waits until OnPublish reports this message id, the connection drops, or `ms` runs out.
    while (lastAcked_ != mid && state_ == State::kConnected && Clock::now() < end) {
      if (mosquitto_loop(mosq_, 50, 1) != MOSQ_ERR_SUCCESS) break;
    }
  }
  // A clean DISCONNECT, so the broker drops the will.
  mosquitto_disconnect(mosq_);
  state_ = State::kIdle;
}

void MqttSession::OnConnect(struct mosquitto*, void* self, int rc) {
  auto* s = static_cast<MqttSession*>(self);
  // A nonzero rc is the broker's refusal code, kept for Lost().
  if (rc != 0) {
    s->connackCode_ = rc;  // mosquitto_loop fails next and Lost() reports it
    return;
  }
  // The state is set before the hook runs, so the hook's Publish and Subscribe calls go through.
  s->state_ = State::kConnected;
  s->delay_ = std::chrono::seconds(1);
  s->reportedUnreachable_ = false;
  s->err_ << "rq30ctl: " << s->Where() << ": connected\n";
  // From here on, TLS faults and refusals are retried instead of ending the bridge.
  s->everConnected_ = true;
  if (s->onConnected_) s->onConnected_();
}

void MqttSession::OnPublish(struct mosquitto*, void* self, int mid) {
  // Close compares this to the id of its last message.
  static_cast<MqttSession*>(self)->lastAcked_ = mid;
}

void MqttSession::OnMessage(struct mosquitto*, void* self, const struct mosquitto_message* m) {
  auto* s = static_cast<MqttSession*>(self);
  if (!s->onMessage_ || !m->topic) return;
  // Copied with its length, so a zero-length payload, such as a retained message being cleared,
  // arrives as an empty string.
  const std::string payload = m->payloadlen > 0
                                  ? std::string(static_cast<const char*>(m->payload),
                                                static_cast<std::size_t>(m->payloadlen))
                                  : std::string();
  s->onMessage_(m->topic, payload, m->retain);
}

}  // namespace rq30::cli
