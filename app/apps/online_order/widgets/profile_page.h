#pragma once
// The guest's "My Profile" on the web ordering page: the verified phone, a name, e-mail
// and delivery address kept for the store, and the guest's past orders there, each of
// which can go into the cart again.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class SnackBarHost;

class OnlineOrderProfilePage : public QWidget {
  Q_OBJECT
 public:
  // A remote procedure of the guest schema; failures are thrown.
  using Rpc = std::function<QCoro::Task<Json>(QString function, Json args)>;
  using Reorder = std::function<void(std::vector<Json> lines, std::optional<Json> customer)>;
  static Rpc rpcOver(supabase::SupabaseClient& client);

  OnlineOrderProfilePage(QString storeId, QString phone, std::optional<QString> email, std::function<void()> onBack,
                         Reorder onReorder, Rpc rpc, QWidget* parent = nullptr);

  // "h:mm AM" on a 12-hour clock.
  static QString formatTime(int hour, int minute);
  // month/day/year and the time, in local time; the text as it stands when unreadable.
  static QString dateText(const Json& submittedAt);
  // The status colour's name: "orange", "blue", "green", "primary", "error" or "muted".
  static QString statusTone(const QString& status);
  static double orderTotal(const Json& row);

  bool profileLoading() const { return profileLoading_; }
  bool ordersLoading() const { return ordersLoading_; }
  bool saving() const { return saving_; }
  QLineEdit* field(const char* key) const;
  QPushButton* saveButton() const { return save_; }
  QLabel* emptyOrders() const { return emptyOrders_; }
  // The order cards as drawn: their closed texts, and opening one.
  struct Card {
    QString date, status, statusTone, items, total;
    QString number;  // "Order #<daily number>", empty while the order has none
    QWidget* widget = nullptr;
    QWidget* body = nullptr;        // the lines, shown when open
    QPushButton* reorder = nullptr;  // none without lines
  };
  const std::vector<Card>& cards() const { return cards_; }
  void toggleCard(int index);
  const QStringList& shownSnacks() const { return shownSnacks_; }
  QCoro::Task<> saveProfile();

 private:
  QCoro::Task<> loadCustomer();
  QCoro::Task<> loadOrders();
  void buildCards();
  void snack(const QString& text, const QColor& background, int ms);

  QString storeId_;
  QString phone_;
  std::optional<QString> email_;
  Reorder onReorder_;
  Rpc rpc_;
  bool profileLoading_ = true;
  bool ordersLoading_ = true;
  bool saving_ = false;
  std::vector<Json> orders_;
  std::vector<Card> cards_;
  QStringList shownSnacks_;
  QWidget* progress_;
  QWidget* body_;
  std::vector<std::pair<const char*, QLineEdit*>> fields_;
  QPushButton* save_;
  QWidget* ordersProgress_;
  QLabel* emptyOrders_;
  QVBoxLayout* cardsLayout_;
  SnackBarHost* snacks_;
};

}  // namespace kestrio
