// The MQTT bridge's connection to the broker, over libmosquitto: its own network thread connects,
// reconnects with back-off and takes messages in; this object, on the Qt thread, publishes and
// hands what arrived to the Qt thread. While the broker is away, publications wait in a bounded
// store, the latest value per topic, and go out on reconnection.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <utility>

struct mosquitto;
struct mosquitto_message;

namespace vx {

struct MqttSettings {
  QString host;
  int port = 1883;
  bool tls = false;
  QString caFile;  // empty: the system's certificates
  QString clientId;
  QString user;
  QByteArray password;  // never printed
  int qos = 0;
  bool retain = false;
  QString prefix;
  QStringList subscriptions;  // topic filters, subscribed again on every connection
};

class MqttLink : public QObject {
  Q_OBJECT

 public:
  // Topics waiting while the broker is away at most; beyond it a new topic's message is dropped.
  static constexpr int kMaxWaiting = 100000;
  // Messages from the broker waiting for the Qt thread at most; beyond it they are dropped.
  static constexpr int kMaxInbox = 1000;

  explicit MqttLink(MqttSettings settings);
  ~MqttLink() override;

  // Sets the will, starts the network thread and the first connection. True with the reason when
  // the library refused the settings (a broker that is not there yet is not a failure).
  bool Start(QString& error);

  // A row's value: retained and at the QoS as set. While the broker is away it waits (the latest
  // per topic); what replaced an older waiting message is counted as dropped.
  // Topics are UTF-8: a caller publishing often makes each topic's bytes once.
  void Publish(const QByteArray& topic, const QByteArray& payload);
  // An answer to a set message: the QoS as set, never retained.
  void Answer(const QByteArray& topic, const QByteArray& payload);

  // Publishes "offline" on the status topic (when connected), disconnects and stops the thread.
  void Stop();

  bool Connected() const { return up_; }
  quint64 Sent() const { return sent_; }
  quint64 Dropped() const { return droppedTotal_; }
  // Messages dropped since the last call: replaced while waiting, or past kMaxWaiting.
  quint64 TakeDropped() { return std::exchange(dropped_, 0); }

 signals:
  void connected();
  void disconnected();
  // A message from the broker, already bounded in size by the caller's own checks.
  void messageArrived(const QString& topic, const QByteArray& payload);

 private:
  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnDisconnect(mosquitto*, void* self, int rc);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* m);
  static void OnPublish(mosquitto*, void* self, int mid);

  void ConnectedHere();
  void DisconnectedHere();
  void DrainInbox();
  bool Send(const QByteArray& topic, const QByteArray& payload, bool retain);
  void Wait(const QByteArray& topic, const QByteArray& payload, bool retain);

  MqttSettings s_;
  mosquitto* mosq_ = nullptr;
  bool started_ = false;
  bool up_ = false;  // as the Qt thread knows it: waiting messages go out before new ones
  quint64 sent_ = 0;
  // Waiting while the broker is away: topic -> payload and retain, in arrival order of topics.
  QHash<QByteArray, std::pair<QByteArray, bool>> waiting_;
  QList<QByteArray> waitingOrder_;
  quint64 dropped_ = 0;       // since the last reconnection report
  quint64 droppedTotal_ = 0;
  // Filled by the network thread, emptied by the Qt thread.
  QMutex inboxLock_;
  std::deque<std::pair<QString, QByteArray>> inbox_;
  bool drainPosted_ = false;
  quint64 inboxDropped_ = 0;
  std::atomic<int> lastAcked_{-1};
  // As the network thread knows it, ahead of up_: a stop right after the connection was made
  // still says "offline", or the broker would keep "online" retained for a bridge that is gone.
  std::atomic<bool> netUp_{false};
};

}  // namespace vx
