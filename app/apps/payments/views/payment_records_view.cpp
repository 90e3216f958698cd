/*
 * Turns a ticket's payment records into a row of fixed-width cards that can be dragged with the
 * left button. The view filters the records once, in its constructor, keeps the accepted ones in
 * order and builds a card for each. cardRows decides in English what a card says; the card styles
 * the rows by those English labels and translates them through the host's wording as it builds its
 * labels. A tap hands the record's id to the host and changes nothing here: the highlight is fixed
 * when the card is built, so another selection needs a new view.
 */
#include "app/apps/payments/views/payment_records_view.h"

#include <algorithm>
#include <vector>


#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScroller>
#include <QVBoxLayout>

#include "app/state/settings_values.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

using settings::textOr;
using settings::upper;

// The fallback covers an absent key alone. A key that is present but null goes through textOr, so
// a null "action" does not become "SALE" here.
QString paymentRecordsViewText(const Json& record, const char* key, const char* fallback = "") {
  if (!record.contains(key)) return QString::fromUtf8(fallback);
  return QString::fromStdString(textOr(record.value(key, Json(nullptr))));
}

// An absent key is read as null with 0.0 as the fallback, which the "> 0" tests in cardRows rely
// on to leave out rows.
double paymentRecordsViewNumber(const Json& record, const char* key) { return safeFloat(record.value(key, Json(nullptr)), 0.0); }

QString paymentRecordsViewDollars(double v) { return QStringLiteral("$") + QString::fromStdString(moneyText(v)); }

QLabel* badge(const QString& word, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(word, parent);
  label->setStyleSheet(QStringLiteral("background:%1;color:white;font-weight:700;border-radius:4px;padding:1px 6px;")
                           .arg(colour.name()));
  return label;
}

// A row's value as the card shows it: the words cardRows writes in English, in the
// host's language; amounts, names and times as they are.
QString shownValue(const QString& label, const QString& value, const PaymentRecordsOptions& o) {
  // These tests match the exact English that cardRows writes. A word changed there and not here
  // would still show, but untranslated.
  if (!o.wording) return value;
  static const QString kUnknown = QStringLiteral(" unknown");
  static const QString kApplied = QStringLiteral("cd applied ");
  if (label == "Void" && value == "unknown") return o.wording(value);
  // The amount is cut off before the lookup, so the host needs one phrase for all amounts: "$5.00
  // unknown" loses its last 8 characters, "{} unknown" is translated, and "$5.00" takes the place
  // of "{}".
  if (label == "Tip adjust" && value.endsWith(kUnknown))
    return o.wording(QStringLiteral("{} unknown")).replace(QStringLiteral("{}"), value.chopped(kUnknown.size()));
  // The same with the words in front: the 11 characters of "cd applied " are skipped and the rest
  // is put into the translated phrase.
  if (label == "Msg." && value.startsWith(kApplied))
    return o.wording(QStringLiteral("cd applied {}")).replace(QStringLiteral("{}"), value.mid(kApplied.size()));
  return value;
}

// One card; a tap selects it.
class PaymentCard : public QFrame {
 public:
  // The options are read only while the card is built. The id and the callback are copied, because
  // a tap comes long after the view's constructor has dropped its options.
  PaymentCard(const Json& record, bool selected, const PaymentRecordsOptions& o, QWidget* parent)
      : QFrame(parent), id_(textOr(record.value("id", Json(nullptr)))), onSelect_(o.onSelect) {
    const ui::Palette& p = ui::paletteOf(parent);
    setObjectName(QStringLiteral("paymentCard"));
    setFixedWidth(o.cardWidth);
    // The selector limits the border and background to the card itself. Without it the style would
    // also reach the labels and the divider inside, so it must match the object name set above.
    setStyleSheet(QStringLiteral("#paymentCard{background:%1;border:%2px solid %3;border-radius:12px;}")
                      .arg(p.surface.name())
                      .arg(selected ? 2 : 1)
                      .arg(selected ? p.primary.name() : p.outline.name()));
    auto* col = new QVBoxLayout(this);
    const int m = o.compact ? 6 : 8;
    col->setContentsMargins(m, m, m, m);
    col->setSpacing(2);
    auto* badges = new QHBoxLayout;
    const QString method = paymentRecordsViewText(record, "method");
    const QString action = paymentRecordsViewText(record, "action", "SALE");
    // The record's codes, in the host's language where it has a word for them.
    const auto code = [&o](const QString& text) {
      // A host that returns the text unchanged has no word for it, and the record's own spelling
      // is kept: "Cash" is looked up as "CASH", and if "CASH" comes back the badge still says
      // "Cash".
      if (!o.wording) return text;
      const QString word = o.wording(text.toUpper());
      return word == text.toUpper() ? text : word;
    };
    // The colour is chosen from the record's own code, not from the translated word, so it is the
    // same in each language.
    badges->addWidget(badge(code(method), payment_records_view::getMethodColor(method), this));
    badges->addWidget(
        badge(code(action), action.toUpper() == "VOID" ? QColor(0xd3, 0x2f, 0x2f) : QColor(0x2e, 0x7d, 0x32), this));
    badges->addStretch(1);
    col->addLayout(badges);
    // The label column is as wide as the card's widest label in its own font (a word like
    // "Ref #" or its translation never cut), at least the usual 60 px.
    std::vector<QLabel*> labels;
    for (const auto& [label, value] : payment_records_view::cardRows(record, o.compact)) {
      auto* row = new QHBoxLayout;
      auto* l = new QLabel(o.wording ? o.wording(label) : label, this);
      ui::setRole(l, "caption");
      labels.push_back(l);
      // "owner@Counter 1" is one word to the line breaker, wider than the card's column:
      // it may break before the station, so no letter is cut at the card's edge.
      auto* v = new QLabel(shownValue(label, value, o).replace(QLatin1Char('@'), QStringLiteral("\u200B@")), this);
      v->setWordWrap(true);
      // The tests use the English label from cardRows, not the translated text of the label
      // widget.
      if (label == "Amount" || label == "Tip") {
        v->setStyleSheet(QStringLiteral("font-weight:700;font-size:15px;color:%1;")
                             .arg(label == "Tip" ? QStringLiteral("#7b1fa2") : QStringLiteral("#2e7d32")));
      } else if (label.startsWith("Void")) {
        v->setStyleSheet(QStringLiteral("color:#d32f2f;"));
      }
      row->addWidget(l);
      row->addWidget(v, 1);
      col->addLayout(row);
    }
    int labelWidth = 60;
    for (QLabel* l : labels) {
      // A style sheet's font reaches a label when it is polished, which normally happens on first
      // show. Measuring earlier would use the wrong font and could cut the text.
      l->ensurePolished();
      // A text 71 px wide with no margin gives 71 + 0 + 2 = 73, which replaces the 60; one of 40
      // px leaves it at 60.
      labelWidth = std::max(labelWidth, l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->margin() + 2);
    }
    // A second pass, since the common width is known only after the last label was measured.
    for (QLabel* l : labels) l->setFixedWidth(labelWidth);
    // The host's row needs the flag, the builder and the selection together. The card is passed as
    // its parent.
    if (o.showActions && selected && o.actionsBuilder) {
      auto* line = new QFrame(this);
      line->setFrameShape(QFrame::HLine);
      ui::setRole(line, "divider");
      col->addWidget(line);
      col->addWidget(o.actionsBuilder(record, this));
    }
    // Spare height goes below the rows, so they stay at the top when a neighbouring card is
    // taller.
    col->addStretch(1);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A release outside the card is no tap: a press can be called off by moving away before
    // letting go.
    if (onSelect_ && rect().contains(e->pos())) onSelect_(id_);
    QFrame::mouseReleaseEvent(e);
  }

 private:
  std::string id_;
  std::function<void(const std::string&)> onSelect_;
};

}  // namespace

PaymentRecordsView::PaymentRecordsView(PaymentRecordsOptions options, QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("paymentRecords"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Payments that are not an array give no cards, and the view then hides itself like one with an
  // empty list.
  if (options.payments.is_array())
    for (const Json& record : options.payments) {
      if (!record.is_object()) continue;
      const std::string status = upper(textOr(record.value("status", Json(nullptr))));
      // Without approvedOnly each object passes. With it, APPROVED passes, UNKNOWN passes only
      // with withUnknown, and the rest is dropped, a record without a status included.
      if (options.approvedOnly && status != "APPROVED" && !(options.withUnknown && status == "UNKNOWN")) continue;
      shown_.push_back(record);
    }
  auto* strip = new QWidget(this);
  strip->setObjectName(QStringLiteral("paymentStrip"));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (const Json& record : shown_) {
    // Both ids are compared as text, the form onSelect reports them in, so the host can pass a
    // reported id straight back as selectedId.
    const bool selected = options.selectedId && *options.selectedId == textOr(record.value("id", Json(nullptr)));
    row->addWidget(new PaymentCard(record, selected, options, this));
  }
  // The strip is stretched to the viewport, so this takes the spare width and keeps a few cards
  // together at the left.
  row->addStretch(1);
  setWidget(strip);
  QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
  // No records: the view takes no space.
  setVisible(!shown_.empty());
}

namespace payment_records_view {

// The first format that parses wins. The time is written in the zone it was read in, with no
// conversion to local time, and milliseconds are dropped: 14:07:09.250Z gives 14:07:09.
QString formatDateTime(const QString& value) {
  if (value.isEmpty()) return value;
  QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(value, Qt::ISODate);
  if (!parsed.isValid()) parsed = QDateTime::fromString(value, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!parsed.isValid()) return value;
  return parsed.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Case does not matter. Grey stands for a method outside the list, an empty one included.
QColor getMethodColor(const QString& method) {
  const QString m = method.toUpper();
  if (m == "CASH") return QColor(0x2e, 0x7d, 0x32);
  if (m == "CREDIT") return QColor(0x19, 0x76, 0xd2);
  if (m == "GIFTCARD") return QColor(0x7b, 0x1f, 0xa2);
  if (m == "HOUSE") return QColor(0xf5, 0x7c, 0x00);
  if (m == "ONLINE") return QColor(0x00, 0x89, 0x7b);
  return QColor(0x75, 0x75, 0x75);
}

// The labels double as keys: the card's styling, shownValue and the host's wording look them up,
// so renaming one here means changing it there too.
std::vector<std::pair<QString, QString>> cardRows(const Json& record, bool compact) {
  std::vector<std::pair<QString, QString>> rows;
  const QString method = paymentRecordsViewText(record, "method");
  const bool credit = method.toUpper() == "CREDIT";
  const bool voided = paymentRecordsViewText(record, "action", "SALE").toUpper() == "VOID";
  rows.emplace_back(QStringLiteral("Amount"), paymentRecordsViewDollars(paymentRecordsViewNumber(record, "amount")));
  if (paymentRecordsViewNumber(record, "tip") > 0) rows.emplace_back(QStringLiteral("Tip"), paymentRecordsViewDollars(paymentRecordsViewNumber(record, "tip")));
  // The method stands in only when "last4" is absent; a record that has the key shows its value
  // even if that is empty.
  rows.emplace_back(QStringLiteral("Card #"), record.contains("last4") ? paymentRecordsViewText(record, "last4") : method);
  // A tip adjust or a void whose answer was lost: staff check the terminal before asking again.
  if (paymentRecordsViewText(record, "tip_adjust_status").toUpper() == "UNKNOWN")
    rows.emplace_back(QStringLiteral("Tip adjust"),
                      QStringLiteral("%1 unknown").arg(paymentRecordsViewDollars(paymentRecordsViewNumber(record, "tip_adjust_asked"))));
  if (paymentRecordsViewText(record, "void_status").toUpper() == "UNKNOWN")
    rows.emplace_back(QStringLiteral("Void"), QStringLiteral("unknown"));
  // The cut comes after the two "unknown" rows, so a compact card still carries those warnings.
  if (compact) return rows;
  if (credit && !paymentRecordsViewText(record, "trans_id").isEmpty())
    rows.emplace_back(QStringLiteral("Ref #"), paymentRecordsViewText(record, "trans_id"));
  if (credit && !paymentRecordsViewText(record, "entry_mode").isEmpty())
    rows.emplace_back(QStringLiteral("Entry"), paymentRecordsViewText(record, "entry_mode"));
  const QString station = paymentRecordsViewText(record, "station");
  rows.emplace_back(QStringLiteral("Cashier"), paymentRecordsViewText(record, "cashier") + (station.isEmpty() ? "" : "@" + station));
  rows.emplace_back(QStringLiteral("Date"), formatDateTime(paymentRecordsViewText(record, "created_at")));
  if (paymentRecordsViewNumber(record, "cd") > 0)
    rows.emplace_back(QStringLiteral("Msg."),
                      QStringLiteral("cd applied ") + QString::fromStdString(moneyText(paymentRecordsViewNumber(record, "cd"))));
  if (voided) {
    const QString voidStation = paymentRecordsViewText(record, "void_station");
    const QString by = paymentRecordsViewText(record, "void_by") + (voidStation.isEmpty() ? "" : "@" + voidStation);
    // Name and station are joined before the test, so a void with a station but no name still gets
    // its row, as "@" and the station.
    if (!by.isEmpty()) rows.emplace_back(QStringLiteral("Void by"), by);
    if (!paymentRecordsViewText(record, "void_at").isEmpty())
      rows.emplace_back(QStringLiteral("Void at"), formatDateTime(paymentRecordsViewText(record, "void_at")));
  }
  return rows;
}

}  // namespace payment_records_view
}  // namespace kestrio
