// A real MQTT broker for tests and benchmarks: Debian's mosquitto on a free loopback port with a
// generated configuration (anonymous, no persistence), stopped and started again on the same port
// at will; and a subscriber over libmosquitto that keeps every message it got. Header-only; the
// program links libmosquitto and runs a Qt event loop.
#pragma once

#include <mosquitto.h>

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "wait.h"

namespace vx::test {

inline constexpr char kMosquittoProgram[] = "/usr/sbin/mosquitto";

class MosquittoBroker {
 public:
  ~MosquittoBroker() { Stop(); }

  // Starts the broker (on the port of the first start, again after Stop) and waits until it takes
  // connections. True on failure, with the reason in `error`.
  bool Start(QString& error) {
    if (!dir_.isValid()) return Fail(error, "no temporary folder");
    if (port_ == 0) {
      QTcpServer probe;
      if (!probe.listen(QHostAddress::LocalHost, 0)) return Fail(error, "no free port");
      port_ = probe.serverPort();
    }
    const QString conf = dir_.filePath("mosquitto.conf");
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly)) return Fail(error, "cannot write " + conf);
    f.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\npersistence false\n")
                .arg(port_)
                .toUtf8());
    if (!tlsCert_.isEmpty()) {
      QTcpServer probe;
      if (tlsPort_ == 0 && !probe.listen(QHostAddress::LocalHost, 0)) return Fail(error, "no free port");
      if (tlsPort_ == 0) tlsPort_ = probe.serverPort();
      // Started by root, mosquitto reads the key only after dropping to its own user, which cannot
      // reach a temporary folder of ours: it stays root (a broker not started by root ignores it).
      f.write(QStringLiteral("user root\nlistener %1 127.0.0.1\ncertfile %2\nkeyfile %3\n")
                  .arg(tlsPort_)
                  .arg(tlsCert_, tlsKey_)
                  .toUtf8());
    }
    f.close();
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    proc_.start(kMosquittoProgram, {"-c", conf});
    if (!proc_.waitForStarted(10000))
      return Fail(error, QString(kMosquittoProgram) + " does not start: " + proc_.errorString());
    const bool up = WaitFor([&] {
      if (proc_.state() != QProcess::Running) return true;
      QTcpSocket s;
      s.connectToHost(QHostAddress::LocalHost, port_);
      return s.waitForConnected(200);
    }, 20000);
    if (!up || proc_.state() != QProcess::Running)
      return Fail(error, "mosquitto did not come up: " + QString::fromUtf8(proc_.readAll()));
    return false;
  }

  void Stop() {
    if (proc_.state() == QProcess::NotRunning) return;
    proc_.terminate();
    if (!proc_.waitForFinished(10000)) proc_.kill();
    proc_.waitForFinished(10000);
  }

  int Port() const { return port_; }
  QString Url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(port_); }

  // Before Start: a second listener that takes only TLS, with this certificate and key (PEM).
  void AddTlsListener(const QString& certFile, const QString& keyFile) {
    tlsCert_ = certFile;
    tlsKey_ = keyFile;
  }
  QString TlsUrl() const { return QStringLiteral("mqtts://127.0.0.1:%1").arg(tlsPort_); }

 private:
  static bool Fail(QString& error, const QString& why) {
    error = why;
    return true;
  }
  QTemporaryDir dir_;
  QProcess proc_;
  int port_ = 0;
  QString tlsCert_, tlsKey_;
  int tlsPort_ = 0;
};

struct MqttMessage {
  QString topic;
  QByteArray payload;
  bool retained = false;
};

// Subscribes to `filter` (QoS 1) on the broker at 127.0.0.1:port and keeps what arrives, in order.
class MqttSubscriber {
 public:
  MqttSubscriber(int port, const QString& filter) : filter_(filter.toUtf8()) {
    mosquitto_lib_init();
    mosq_ = mosquitto_new(nullptr, true, this);
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
      auto* s = static_cast<MqttSubscriber*>(self);
      if (rc == 0) mosquitto_subscribe(m, nullptr, s->filter_.constData(), 1);
    });
    mosquitto_subscribe_callback_set(mosq_, [](mosquitto*, void* self, int, int, const int*) {
      auto* s = static_cast<MqttSubscriber*>(self);
      QMutexLocker lock(&s->lock_);
      s->subscribed_ = true;
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* s = static_cast<MqttSubscriber*>(self);
      QMutexLocker lock(&s->lock_);
      s->messages_.push_back({QString::fromUtf8(m->topic),
                              QByteArray(static_cast<const char*>(m->payload), m->payloadlen),
                              m->retain});
    });
    mosquitto_connect_async(mosq_, "127.0.0.1", port, 30);
    mosquitto_loop_start(mosq_);
  }
  ~MqttSubscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
    mosquitto_lib_cleanup();
  }
  MqttSubscriber(const MqttSubscriber&) = delete;
  MqttSubscriber& operator=(const MqttSubscriber&) = delete;

  bool WaitSubscribed(int ms = 10000) {
    return WaitFor([&] {
      QMutexLocker lock(&lock_);
      return subscribed_;
    }, ms);
  }

  std::vector<MqttMessage> Messages() const {
    QMutexLocker lock(&lock_);
    return messages_;
  }
  size_t Count() const {
    QMutexLocker lock(&lock_);
    return messages_.size();
  }
  // The messages on `topic`, in order.
  std::vector<MqttMessage> On(const QString& topic) const {
    std::vector<MqttMessage> out;
    QMutexLocker lock(&lock_);
    for (const MqttMessage& m : messages_)
      if (m.topic == topic) out.push_back(m);
    return out;
  }
  std::optional<MqttMessage> Last(const QString& topic) const {
    const std::vector<MqttMessage> on = On(topic);
    if (on.empty()) return std::nullopt;
    return on.back();
  }
  // Waits until a message on `topic` satisfies `pred` (from the `from`-th message on the topic).
  template <typename Pred>
  std::optional<MqttMessage> WaitOn(const QString& topic, Pred pred, int ms = 15000,
                                    size_t from = 0) const {
    std::optional<MqttMessage> found;
    WaitFor([&] {
      const std::vector<MqttMessage> on = On(topic);
      for (size_t k = from; k < on.size(); ++k)
        if (pred(on[k])) {
          found = on[k];
          return true;
        }
      return false;
    }, ms);
    return found;
  }

  // Publishes on the same connection (for set messages).
  void Publish(const QString& topic, const QByteArray& payload) {
    mosquitto_publish(mosq_, nullptr, topic.toUtf8().constData(), int(payload.size()),
                      payload.constData(), 1, false);
  }

 private:
  QByteArray filter_;
  mosquitto* mosq_ = nullptr;
  mutable QMutex lock_;
  bool subscribed_ = false;
  std::vector<MqttMessage> messages_;
};

}  // namespace vx::test
