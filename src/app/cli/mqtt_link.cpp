// The MQTT bridge's broker connection over libmosquitto's threaded loop.
#include "app/cli/mqtt_link.h"

#include <mosquitto.h>

#include <QMutexLocker>
#include <algorithm>
#include <cstring>
#include <chrono>
#include <thread>

namespace vx {

namespace {

// Reconnection back-off: 1 s doubling to 30 s, so a broker that restarts is found again quickly
// and one that is gone for long is not hammered.
constexpr unsigned kReconnectMinS = 1;
constexpr unsigned kReconnectMaxS = 30;
constexpr int kKeepAliveS = 30;
// A message larger than this is cut (the bridge refuses set messages far shorter); a topic
// longer than kMaxTopicBytes is dropped: the broker is an outside peer.
constexpr int kMaxPayloadBytes = 4096;
constexpr int kMaxTopicBytes = 1024;
// How long a clean stop waits for the broker to take "offline".
constexpr auto kOfflineWait = std::chrono::seconds(2);

const QByteArray kOnline = QByteArrayLiteral("online");
const QByteArray kOffline = QByteArrayLiteral("offline");

}  // namespace

// The library keeps process-wide state (its TLS set-up): made with the one link a process has and
// released with it, so that nothing of it is left at exit.
MqttLink::MqttLink(MqttSettings settings) : s_(std::move(settings)) {
  mosquitto_lib_init();
  const QByteArray id = s_.clientId.toUtf8();
  mosq_ = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), true, this);
}

MqttLink::~MqttLink() {
  Stop();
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
  mosquitto_connect_callback_set(mosq_, &MqttLink::OnConnect);
  mosquitto_disconnect_callback_set(mosq_, &MqttLink::OnDisconnect);
  mosquitto_message_callback_set(mosq_, &MqttLink::OnMessage);
  mosquitto_publish_callback_set(mosq_, &MqttLink::OnPublish);
  mosquitto_reconnect_delay_set(mosq_, kReconnectMinS, kReconnectMaxS, true);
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
  // A broker that is not up yet is not an error: the loop keeps trying with the back-off.
  const int rc = mosquitto_connect_async(mosq_, host.constData(), s_.port, kKeepAliveS);
  if (rc == MOSQ_ERR_INVAL) return fail(QStringLiteral("the broker address was refused"));
  if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS)
    return fail(QStringLiteral("the MQTT network thread could not be started"));
  started_ = true;
  return false;
}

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

void MqttLink::ConnectedHere() {
  up_ = true;
  const QByteArray status = (s_.prefix + QStringLiteral("/status")).toUtf8();
  mosquitto_publish(mosq_, nullptr, status.constData(), int(kOnline.size()), kOnline.constData(), 1,
                    true);
  for (const QString& filter : s_.subscriptions)
    mosquitto_subscribe(mosq_, nullptr, filter.toUtf8().constData(), 1);
  // What waited goes out first, in the order its topics first waited.
  const QList<QByteArray> order = std::exchange(waitingOrder_, {});
  auto waiting = std::exchange(waiting_, {});
  for (const QByteArray& topic : order) {
    const auto& [payload, retain] = waiting.value(topic);
    if (!Send(topic, payload, retain)) Wait(topic, payload, retain);
  }
  emit connected();
}

void MqttLink::DisconnectedHere() {
  if (!up_) return;
  up_ = false;
  emit disconnected();
}

void MqttLink::DrainInbox() {
  std::deque<std::pair<QString, QByteArray>> taken;
  {
    QMutexLocker lock(&inboxLock_);
    taken.swap(inbox_);
    drainPosted_ = false;
  }
  for (const auto& [topic, payload] : taken) emit messageArrived(topic, payload);
}

void MqttLink::Stop() {
  if (!started_) return;
  started_ = false;
  if (netUp_.load()) {
    const QByteArray status = (s_.prefix + QStringLiteral("/status")).toUtf8();
    int mid = -1;
    if (mosquitto_publish(mosq_, &mid, status.constData(), int(kOffline.size()),
                          kOffline.constData(), 1, true) == MOSQ_ERR_SUCCESS) {
      // Acknowledged before the disconnection, so the broker holds "offline" retained.
      const auto until = std::chrono::steady_clock::now() + kOfflineWait;
      while (lastAcked_.load() != mid && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  up_ = false;
  mosquitto_disconnect(mosq_);
  mosquitto_loop_stop(mosq_, false);
}

// ---- Network thread: nothing here touches the Qt side's state but through queued calls --------

void MqttLink::OnConnect(mosquitto*, void* self, int rc) {
  if (rc != 0) return;  // refused (bad credentials, ...): the loop tries again with the back-off
  auto* link = static_cast<MqttLink*>(self);
  link->netUp_.store(true);
  QMetaObject::invokeMethod(link, [link] { link->ConnectedHere(); }, Qt::QueuedConnection);
}

void MqttLink::OnDisconnect(mosquitto*, void* self, int) {
  auto* link = static_cast<MqttLink*>(self);
  link->netUp_.store(false);
  QMetaObject::invokeMethod(link, [link] { link->DisconnectedHere(); }, Qt::QueuedConnection);
}

void MqttLink::OnPublish(mosquitto*, void* self, int mid) {
  static_cast<MqttLink*>(self)->lastAcked_.store(mid);
}

void MqttLink::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
  auto* link = static_cast<MqttLink*>(self);
  if (!m || !m->topic) return;
  const size_t topicLen = strnlen(m->topic, kMaxTopicBytes + 1);
  if (topicLen > size_t(kMaxTopicBytes)) return;
  const int len = m->payloadlen < 0 ? 0 : std::min(m->payloadlen, kMaxPayloadBytes + 1);
  QString topic = QString::fromUtf8(m->topic, qsizetype(topicLen));
  QByteArray payload(static_cast<const char*>(m->payload), len);
  bool post = false;
  {
    QMutexLocker lock(&link->inboxLock_);
    if (link->inbox_.size() >= size_t(kMaxInbox)) {
      ++link->inboxDropped_;
      return;
    }
    link->inbox_.emplace_back(std::move(topic), std::move(payload));
    post = !std::exchange(link->drainPosted_, true);
  }
  if (post) QMetaObject::invokeMethod(link, [link] { link->DrainInbox(); }, Qt::QueuedConnection);
}

}  // namespace vx
