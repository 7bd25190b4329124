// The MQTT bridge's connection to the broker, over libmosquitto driven from the Qt thread: socket
// notifiers read and write, a timer keeps the connection alive and another reconnects with
// back-off. While the broker is away, publications wait in a bounded store, the latest value per
// topic, and go out on reconnection.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <utility>

class QSocketNotifier;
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

  explicit MqttLink(MqttSettings settings);
  ~MqttLink() override;

  // Sets the will and starts the first connection. True with the reason when the library refused
  // the settings (a broker that is not there yet is not a failure).
  bool Start(QString& error);

  // A row's value: retained and at the QoS as set. While the broker is away it waits (the latest
  // per topic); what replaced an older waiting message is counted as dropped.
  // Topics are UTF-8: a caller publishing often makes each topic's bytes once.
  void Publish(const QByteArray& topic, const QByteArray& payload);
  // An answer to a set message: the QoS as set, never retained.
  void Answer(const QByteArray& topic, const QByteArray& payload);

  // Publishes "offline" on the status topic (when connected) and disconnects.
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

  void Arm();
  void Disarm();
  void AfterLoop();
  void WriteSoon();
  void Reconnect();
  void Lost();
  bool Send(const QByteArray& topic, const QByteArray& payload, bool retain);
  void Wait(const QByteArray& topic, const QByteArray& payload, bool retain);

  MqttSettings s_;
  mosquitto* mosq_ = nullptr;
  bool started_ = false;
  bool stopping_ = false;
  bool up_ = false;  // the broker took the connection: waiting messages go out before new ones
  quint64 sent_ = 0;
  // Waiting while the broker is away: topic -> payload and retain, in arrival order of topics.
  QHash<QByteArray, std::pair<QByteArray, bool>> waiting_;
  QList<QByteArray> waitingOrder_;
  quint64 dropped_ = 0;       // since the last reconnection report
  quint64 droppedTotal_ = 0;
  int lastAcked_ = -1;
  // The connection's socket as the notifiers watch it; -1 while there is none.
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> readable_;
  std::unique_ptr<QSocketNotifier> writable_;
  bool writePosted_ = false;
  QTimer misc_;       // keep-alive pings and their timeout
  QTimer reconnect_;  // single shot, the back-off
  unsigned delayS_ = 0;
};

}  // namespace vx
