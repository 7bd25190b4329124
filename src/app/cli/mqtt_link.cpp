// The MQTT bridge's broker connection: libmosquitto's network loop driven by the Qt event loop.
// Its threaded loop woke its thread once per message (a byte through a socket pair, a select, a
// read) and cost more CPU in the kernel than the publishing itself; here the callbacks run on the
// Qt thread and a pass's messages are queued and written together when the socket is writable.
#include "app/cli/mqtt_link.h"

#include <mosquitto.h>

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <algorithm>
#include <cstring>

namespace vx {

namespace {

// Reconnection back-off: 1 s doubling to 30 s, so a broker that restarts is found again quickly
// and one that is gone for long is not hammered.
constexpr unsigned kReconnectMinS = 1;
constexpr unsigned kReconnectMaxS = 30;
constexpr int kKeepAliveS = 30;
// How often the keep-alive is looked after: well inside kKeepAliveS, and cheap.
constexpr int kMiscMs = 1000;
// A message larger than this is cut (the bridge refuses set messages far shorter); a topic
// longer than kMaxTopicBytes is dropped: the broker is an outside peer.
constexpr int kMaxPayloadBytes = 4096;
constexpr int kMaxTopicBytes = 1024;
// How long a clean stop waits for the broker to take "offline", and for the disconnection.
constexpr int kOfflineWaitMs = 2000;

const QByteArray kOnline = QByteArrayLiteral("online");
const QByteArray kOffline = QByteArrayLiteral("offline");

}  // namespace

// The library keeps process-wide state (its TLS set-up): made with the one link a process has and
// released with it, so that nothing of it is left at exit.
MqttLink::MqttLink(MqttSettings settings) : s_(std::move(settings)) {
  mosquitto_lib_init();
  const QByteArray id = s_.clientId.toUtf8();
  mosq_ = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), true, this);
  misc_.setInterval(kMiscMs);
  connect(&misc_, &QTimer::timeout, this, [this] {
    mosquitto_loop_misc(mosq_);
    AfterLoop();
  });
  reconnect_.setSingleShot(true);
  connect(&reconnect_, &QTimer::timeout, this, &MqttLink::Reconnect);
}

MqttLink::~MqttLink() {
  Stop();
  stopping_ = true;
  Disarm();
  if (mosq_) mosquitto_destroy(mosq_);
  mosquitto_lib_cleanup();
}

bool MqttLink::Start(QString& error) {
  const auto fail = [&error](const QString& why) {
    error = why;
    return true;
  };
  if (!mosq_) return fail(QStringLiteral("the MQTT client could not be made"));
  mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  // Not for threads (there are none): it makes a publication only queue its packet, so that a
  // pass's messages go out together from the write notifier instead of one send() each.
  mosquitto_threaded_set(mosq_, true);
  mosquitto_connect_callback_set(mosq_, &MqttLink::OnConnect);
  mosquitto_disconnect_callback_set(mosq_, &MqttLink::OnDisconnect);
  mosquitto_message_callback_set(mosq_, &MqttLink::OnMessage);
  mosquitto_publish_callback_set(mosq_, &MqttLink::OnPublish);
  const QByteArray status = (s_.prefix + QStringLiteral("/status")).toUtf8();
  if (mosquitto_will_set(mosq_, status.constData(), int(kOffline.size()), kOffline.constData(), 1,
                         true) != MOSQ_ERR_SUCCESS)
    return fail(QStringLiteral("the topic prefix is not a valid MQTT topic"));
  if (!s_.user.isEmpty()) {
    const QByteArray user = s_.user.toUtf8();
    if (mosquitto_username_pw_set(mosq_, user.constData(),
                                  s_.password.isNull() ? nullptr : s_.password.constData()) !=
        MOSQ_ERR_SUCCESS)
      return fail(QStringLiteral("the user name was refused"));
  }
  if (s_.tls) {
    const QByteArray ca = s_.caFile.toLocal8Bit();
    const int rc = ca.isEmpty() ? mosquitto_tls_set(mosq_, nullptr, "/etc/ssl/certs", nullptr,
                                                    nullptr, nullptr)
                                : mosquitto_tls_set(mosq_, ca.constData(), nullptr, nullptr,
                                                    nullptr, nullptr);
    if (rc != MOSQ_ERR_SUCCESS)
      return fail(QStringLiteral("TLS could not be set up: ") + QString::fromUtf8(mosquitto_strerror(rc)));
  }
  const QByteArray host = s_.host.toUtf8();
  // A broker that is not up yet is not an error: the back-off keeps trying.
  const int rc = mosquitto_connect_async(mosq_, host.constData(), s_.port, kKeepAliveS);
  if (rc == MOSQ_ERR_INVAL) return fail(QStringLiteral("the broker address was refused"));
  started_ = true;
  misc_.start();
  if (rc == MOSQ_ERR_SUCCESS) Arm();
  else Lost();
  return false;
}

// ---- The network loop on the Qt thread ---------------------------------------------------------

// Watches the socket the library has just opened (the connection is under way).
void MqttLink::Arm() {
  Disarm();
  fd_ = mosquitto_socket(mosq_);
  if (fd_ < 0) return Lost();
  readable_ = std::make_unique<QSocketNotifier>(qintptr(fd_), QSocketNotifier::Read);
  connect(readable_.get(), &QSocketNotifier::activated, this, [this] {
    mosquitto_loop_read(mosq_, 1);
    AfterLoop();
  });
  writable_ = std::make_unique<QSocketNotifier>(qintptr(fd_), QSocketNotifier::Write);
  // One write() per packet, as the library writes them. Corking the socket (TCP_CORK) around a
  // pass's packets was measured in the bridge benchmark and saved nothing beyond its noise.
  connect(writable_.get(), &QSocketNotifier::activated, this, [this] {
    mosquitto_loop_write(mosq_, 1);
    AfterLoop();
  });
  AfterLoop();
}

// Stops watching before the socket's number can be reused. While the event loop runs a notifier
// may be the one whose signal is running, so it goes later; once stopping, nothing runs, and
// nothing would delete it later.
void MqttLink::Disarm() {
  for (auto* n : {&readable_, &writable_}) {
    if (!*n) continue;
    (*n)->setEnabled(false);
    if (!stopping_) n->release()->deleteLater();
    else n->reset();
  }
  fd_ = -1;
}

// After the library ran: the socket may be gone (the library closed it and said so through the
// disconnect callback), or packets may wait for the socket to take them.
void MqttLink::AfterLoop() {
  if (fd_ < 0) return;
  if (mosquitto_socket(mosq_) != fd_) {
    Disarm();
    if (!stopping_) Lost();
    return;
  }
  writable_->setEnabled(mosquitto_want_write(mosq_));
}

// Packets were queued: they go out once the event loop finds the socket writable, together with
// every other message of the same pass.
void MqttLink::WriteSoon() {
  if (writable_) writable_->setEnabled(true);
}

void MqttLink::Lost() {
  if (stopping_ || reconnect_.isActive()) return;
  delayS_ = delayS_ == 0 ? kReconnectMinS : std::min(delayS_ * 2, kReconnectMaxS);
  reconnect_.start(int(delayS_) * 1000);
}

void MqttLink::Reconnect() {
  if (stopping_) return;
  if (mosquitto_reconnect_async(mosq_) == MOSQ_ERR_SUCCESS) Arm();
  else Lost();
}

// ---- Publishing -------------------------------------------------------------------------------

void MqttLink::Publish(const QByteArray& topic, const QByteArray& payload) {
  if (!up_ || !Send(topic, payload, s_.retain)) Wait(topic, payload, s_.retain);
}

void MqttLink::Answer(const QByteArray& topic, const QByteArray& payload) {
  if (!up_ || !Send(topic, payload, false)) Wait(topic, payload, false);
}

bool MqttLink::Send(const QByteArray& topic, const QByteArray& payload, bool retain) {
  const int rc = mosquitto_publish(mosq_, nullptr, topic.constData(), int(payload.size()),
                                   payload.constData(), s_.qos, retain);
  if (rc != MOSQ_ERR_SUCCESS) return false;
  ++sent_;
  WriteSoon();
  return true;
}

void MqttLink::Wait(const QByteArray& topic, const QByteArray& payload, bool retain) {
  auto it = waiting_.find(topic);
  if (it != waiting_.end()) {
    // The latest value per topic is what a subscriber wants after the gap.
    it->first = payload;
    it->second = retain;
    ++dropped_;
    ++droppedTotal_;
    return;
  }
  if (waiting_.size() >= kMaxWaiting) {
    ++dropped_;
    ++droppedTotal_;
    return;
  }
  waiting_.insert(topic, {payload, retain});
  waitingOrder_.append(topic);
}

void MqttLink::Stop() {
  if (!started_) return;
  started_ = false;
  stopping_ = true;
  reconnect_.stop();
  misc_.stop();
  if (up_) {
    const QByteArray status = (s_.prefix + QStringLiteral("/status")).toUtf8();
    int mid = -1;
    if (mosquitto_publish(mosq_, &mid, status.constData(), int(kOffline.size()),
                          kOffline.constData(), 1, true) == MOSQ_ERR_SUCCESS) {
      // Acknowledged before the disconnection, so the broker holds "offline" retained. The event
      // loop has ended: the library's own one-shot loop waits on the socket.
      const QDeadlineTimer until(kOfflineWaitMs);
      while (lastAcked_ != mid && !until.hasExpired() &&
             mosquitto_loop(mosq_, 50, 1) == MOSQ_ERR_SUCCESS) {
      }
    }
  }
  up_ = false;
  if (mosquitto_disconnect(mosq_) == MOSQ_ERR_SUCCESS) {
    // The disconnection is a packet too; the library closes the socket once it is written.
    const QDeadlineTimer until(kOfflineWaitMs);
    while (mosquitto_socket(mosq_) >= 0 && !until.hasExpired() &&
           mosquitto_loop(mosq_, 50, 1) == MOSQ_ERR_SUCCESS) {
    }
  }
  Disarm();
}

// ---- Callbacks: called by the library from the loop functions above, on the Qt thread ----------

void MqttLink::OnConnect(mosquitto* mosq, void* self, int rc) {
  if (rc != 0) return;  // refused (bad credentials, ...): the broker closes, the back-off retries
  auto* link = static_cast<MqttLink*>(self);
  link->up_ = true;
  link->delayS_ = 0;
  const QByteArray status = (link->s_.prefix + QStringLiteral("/status")).toUtf8();
  mosquitto_publish(mosq, nullptr, status.constData(), int(kOnline.size()), kOnline.constData(), 1,
                    true);
  for (const QString& filter : link->s_.subscriptions)
    mosquitto_subscribe(mosq, nullptr, filter.toUtf8().constData(), 1);
  // What waited goes out first, in the order its topics first waited.
  const QList<QByteArray> order = std::exchange(link->waitingOrder_, {});
  auto waiting = std::exchange(link->waiting_, {});
  for (const QByteArray& topic : order) {
    const auto& [payload, retain] = waiting.value(topic);
    if (!link->Send(topic, payload, retain)) link->Wait(topic, payload, retain);
  }
  emit link->connected();
}

void MqttLink::OnDisconnect(mosquitto*, void* self, int) {
  auto* link = static_cast<MqttLink*>(self);
  if (!std::exchange(link->up_, false) || link->stopping_) return;
  emit link->disconnected();
}

void MqttLink::OnPublish(mosquitto*, void* self, int mid) {
  static_cast<MqttLink*>(self)->lastAcked_ = mid;
}

// Handed over at once: the loop reads a bounded number of packets per turn of the event loop, so
// a flood from the broker waits in the socket, not in memory of ours.
void MqttLink::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
  auto* link = static_cast<MqttLink*>(self);
  if (!m || !m->topic) return;
  const size_t topicLen = strnlen(m->topic, kMaxTopicBytes + 1);
  if (topicLen > size_t(kMaxTopicBytes)) return;
  const int len = m->payloadlen < 0 ? 0 : std::min(m->payloadlen, kMaxPayloadBytes + 1);
  emit link->messageArrived(QString::fromUtf8(m->topic, qsizetype(topicLen)),
                            QByteArray(static_cast<const char*>(m->payload), len));
}

}  // namespace vx
