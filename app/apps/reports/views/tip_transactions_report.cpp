/*
 * Shows one store day's card tips and gratuity in a left column and lets staff enter a tip or a
 * total on the right, then prints the day as a 48-column receipt. A load fills result_, and
 * rebuildLeft and refreshRight redraw both halves from result_, selected_, mode_, amountDigits_
 * and busy_, so a change to that state has to be followed by the matching redraw. A submitted tip
 * goes first to the payment terminal, when the payment was taken on one, and then to the stored
 * order. Backend, terminal and dialogs are reached through env_, which ensureEnv fills on first
 * use. Work that waits is written as coroutines holding a QPointer to the view, which they test
 * after a wait before touching members again.
 */
#include "app/apps/reports/views/tip_transactions_report.h"

#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "app/apps/ecr/ecr_service.h"
#include "app/apps/ecr/pax_operations.h"
#include "app/apps/ecr/pax_service.h"
#include "app/apps/orders/recall/order_details_dialog.h"
#include "app/apps/orders/ticket/recall_tile_data.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/domain/orders/order_kinds.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/router/detached_task.h"
#include "app/services/printing/printer_base.h"
#include "app/services/reports/report_print.h"
#include "app/services/terminal/store_terminal_link.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_facts_reader.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_boundary.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/pickers/pick_date.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio::reports {

// Declared ahead of its definition because storeTipReportEnv, in the unnamed namespace below,
// calls it.
void useTipTerminal(TipReportEnv& env, EcrContext ecr);

namespace {

// How far the date picker reaches on either side of today.
constexpr int kTipReportPickDays = 365;

// The plain form is used on screen and the comma-grouped one on the printed report.
QString tipReportMoney(double v) { return QString::fromStdString(moneyText(v)); }
QString tipReportGrouped(double v) { return QString::fromStdString(moneyGrouped(v, ",")); }

// A column's share of the 48-column line, at least 4.
int tipReportColumn(double share) { return std::max(4, static_cast<int>(std::floor(48 * share))); }

// Sanitizing comes before padding, so the width is measured on the text that is really printed and
// the columns stay aligned.
QString tipReportCell(const PrinterBase& p, const QString& text, int width) {
  return p.padR(sanitizePrintable(text), width);
}

// A tinted card; tapping it runs `onTap` when given.
class TipReportCard : public QFrame {
 public:
  TipReportCard(const QString& name, const QString& title, const QString& value, const QString& icon,
                const QColor& color, std::function<void()> onTap, QWidget* parent)
      : QFrame(parent), onTap_(std::move(onTap)) {
    setObjectName(name);
    // The selector names this object, so the border and tint do not spread to the labels inside.
    // Alpha 26 of 255 gives a fill of about 10 percent, and 77 a border of about 30 percent.
    setStyleSheet(QStringLiteral("#%4{background:rgba(%1,%2,%3,26);border:1px solid rgba(%1,%2,%3,77);"
                                 "border-radius:8px;}")
                      .arg(color.red())
                      .arg(color.green())
                      .arg(color.blue())
                      .arg(name));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    auto* head = new QLabel(icon + QStringLiteral("  ") + title, this);
    auto* number = new QLabel(value, this);
    number->setObjectName(QStringLiteral("tipCardValue"));
    const QString tint = QStringLiteral("color:%1;background:transparent;border:none;").arg(color.name());
    head->setStyleSheet(tint + QStringLiteral("font-size:11pt;"));
    number->setStyleSheet(tint + QStringLiteral("font-size:16pt;font-weight:bold;"));
    column->addWidget(head);
    column->addWidget(number);
    if (onTap_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    // The gratuity card's callback rebuilds the very column this card sits in. That works because
    // rebuildLeft uses deleteLater, so the card still exists when the call returns here.
    if (onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// A width of 0 leaves the label free to grow; the callers that want it to fill the row add it with
// a stretch of 1.
QLabel* tipReportCellLabel(const QString& text, int width, Qt::Alignment align, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  if (width > 0) l->setFixedWidth(width);
  l->setAlignment(align | Qt::AlignVCenter);
  return l;
}

// Asks a yes/no question without blocking the event loop. A host that is already gone counts as a
// refusal, and so does closing the box by anything but Confirm. The strings are taken by value
// because they must live in the coroutine across the wait.
QCoro::Task<bool> tipReportConfirmDialog(QPointer<QWidget> host, QString title, QString text) {
  if (!host) co_return false;
  auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, host);
  box->setObjectName(QStringLiteral("tipAlertDialog"));
  box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* confirm = box->addButton(QStringLiteral("Confirm"), QMessageBox::AcceptRole);
  // The box is a child of host and can be destroyed with it during the wait, so the cleanup goes
  // through this pointer and not through box.
  QPointer<QMessageBox> guard(box);
  bool confirmed = false;
  // Writes into this coroutine's own frame, so the connection is tied to box and ends with it.
  QObject::connect(box, &QMessageBox::buttonClicked, box,
                   [&confirmed, confirm](QAbstractButton* b) { confirmed = b == confirm; });
  box->open();
  // Deleted only once its answer is read: the waiting resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  co_await qCoro(box, &QDialog::finished);
  if (guard) guard->deleteLater();
  co_return confirmed;
}

// Turns a reply into rows or an error text, so callers can tell a failed read from a read that
// found nothing. An answer that is not a JSON array counts as a failure too. The query is a
// by-value parameter, which keeps it alive while it runs.
QCoro::Task<tips::TipRows> tipReportRows(supabase::PostgrestQuery query) {
  auto reply = co_await query.execute();
  if (!reply.ok()) co_return tips::TipRows::failure(reply.error().toString());
  if (!reply->data.is_array()) co_return tips::TipRows::failure(QStringLiteral("the answer is not a list of rows"));
  co_return tips::TipRows::success(reply->data);
}

// Awaits inside its own coroutine instead of handing the service's task straight back: service is
// a local, and it has to live until the terminal has answered.
QCoro::Task<EcrTransactionResult> tipReportAdjust(EcrContext ecr, EcrPaymentContext payment, qint64 cents) {
  EcrService service(std::move(ecr));
  co_return co_await service.processTipAdjust(EcrTipAdjustParams{payment, cents});
}

// The store's pieces, from the providers above the view.
TipReportEnv storeTipReportEnv(QWidget* view, std::unique_ptr<tips::TipBackend>& owned) {
  TipReportEnv env;
  StoreBoundary* boundary = StoreBoundary::above(view);
  StoreProviders* providers = boundary ? boundary->providers() : nullptr;
  // Without a store above the view the env stays empty. A load then ends with an empty result, and
  // the order lookups answer that the order session is unavailable.
  if (!providers) return env;
  StoreContext* store = providers->read<StoreContext>();
  env.orders = providers->read<OrderSession>();
  env.recorder = providers->read<PaymentRecorder>();
  if (store) env.paymentSettings = &store->documents().payment();
  if (auto* client = providers->read<supabase::SupabaseClient>()) {
    // The caller's owned pointer holds the backend and env only borrows it, so owned has to
    // outlive env and whatever is built on env.backend.
    owned = tips::makeSupabaseTipBackend(*client);
    env.backend = owned.get();
    env.findOrderBySeq = [client](QString storeId, QString ymd, int dailySeq) {
      auto query = client->from(QStringLiteral("order_tb"));
      // Two rows are enough to tell a unique number from a duplicate one. _searchOrderByDailySeq
      // refuses the answer when it gets more than one, so a limit of 1 would hide the clash and
      // open an arbitrary order.
      query.select(QStringLiteral("id, data"))
          .eq(QStringLiteral("store_id"), storeId.toStdString())
          .eq(QStringLiteral("y_m_d"), ymd.toStdString())
          .eq(QStringLiteral("daily_seq"), dailySeq)
          .limit(2);
      return tipReportRows(query);
    };
    env.findOrderById = [client](QString orderId) {
      auto query = client->from(QStringLiteral("order_tb"));
      query.select(QStringLiteral("data")).eq(QStringLiteral("id"), orderId.toStdString()).limit(1);
      return tipReportRows(query);
    };
  }
  EcrContext ecr;
  ecr.store = store;
  ecr.commSettings = providers->read<poslink::CommSettingViewModel>();
  if (auto* link = providers->read<StoreTerminalLink>()) {
    ecr.setApi = &link->setApi();
    // The callback keeps the raw link pointer and builds the service when called, so the link has
    // to outlive the env.
    ecr.paxService = [link] { return makePaxService(*link); };
  }
  ecr.view = view;
  useTipTerminal(env, std::move(ecr));
  OrderBackend* orderBackend = providers->read<OrderBackend>();
  OrderFactsReader* facts = providers->read<OrderFactsReader>();
  // Copied to a local so that the lambda below captures the pointer itself. Capturing env by
  // reference would leave it pointing at a local of a function that has returned.
  OrderSession* orders = env.orders;
  env.showDetails = [store, orders, orderBackend, facts](QWidget* caller, Json factsMap, RecallTileData tile) {
    RecallEnv recall;
    recall.page.store = store;
    recall.page.orders = orders;
    recall.backend = orderBackend;
    recall.facts = facts;
    return showOrderDetailsDialog(std::move(recall), caller, std::move(factsMap), std::move(tile), false);
  };
  return env;
}

}  // namespace

// Builds the function through which the tip service writes to an order using the station's own
// recorder. It answers nullopt for success and a text for staff otherwise. The recorder, session
// and backend are held by reference or pointer and must outlive the writer. The writer must also
// outlive its running task, because the coroutine reads those captures after its waits.
tips::TipMarkWriter recorderTipWriter(PaymentRecorder& recorder, OrderSession& orders, tips::TipBackend* backend) {
  return [&recorder, &orders, backend](tips::TipTransaction t, Json keys,
                                       std::optional<qint64> tipCents) -> QCoro::Task<std::optional<QString>> {
    const std::string id = t.orderId.toStdString();
    if (!orders.getById(id)) {
      // An order of another day: the backend's copy taken onto the station, which then
      // saves it as it saves its own (version-checked).
      if (!backend) co_return QStringLiteral("Failed to update tip: order %1 not found").arg(t.orderId);
      const tips::TipRows read = co_await backend->orderRow(t.orderId);
      if (!read.ok) co_return QStringLiteral("Failed to update tip: ") + read.error;
      // Takes exactly one row with an object in data. An empty answer, several rows or a malformed
      // row all end as not found, before anything is put into the session.
      if (!read.rows.is_array() || read.rows.size() != 1 || !read.rows[0].is_object() ||
          !read.rows[0].value("data", Json()).is_object())
        co_return QStringLiteral("Failed to update tip: order %1 not found").arg(t.orderId);
      const Json& row = read.rows[0];
      // The order document wins over the table columns: a column is copied in just where the
      // document lacks that key. A document without "version" takes the row's version, while one
      // that has its own keeps it.
      Json order = row["data"];
      for (const char* key : {"id", "version", "store_id", "y_m_d", "daily_seq", "kind"})
        if (!order.contains(key) && row.contains(key)) order[key] = row[key];
      co_await orders.addToSynced(id, std::move(order));
    }
    // The report's tip is record money text, as its own write makes it.
    if (tipCents) {
      const double tip = static_cast<double>(*tipCents) / 100.0;
      keys["tip"] = moneyText(tip);
      keys["total"] = moneyText(t.amount + tip);
    }
    // A payment that is not part of a split is marked with -1, since 0 already means the first
    // split.
    PaymentRecorder::Mark mark{id, t.splitIndex.value_or(-1), t.paymentId.toStdString(), std::move(keys), std::nullopt};
    const RecordedPayment out = co_await PaymentRecorder::outcome(recorder.markPayment(std::move(mark)));
    // Three outcomes are told apart here. Neither recorded nor kept is a plain failure. Kept but
    // not recorded also returns a text, because the order does not hold the tip yet. Just the
    // recorded case goes on to the upload.
    if (!out.recorded && !out.kept) co_return QStringLiteral("Failed to update tip: not recorded");
    if (!out.recorded)
      co_return QStringLiteral("Tip kept on this station: it is written to the order at the next chance");
    // By now the tip is on the station's order, so a failed upload is logged and the writer still
    // reports success. Returning an error here would invite staff to enter a tip that is already
    // recorded.
    const SaveResult saved = co_await orders.upsertOrderRemote(id);
    if (!saved.ok())
      logw(QStringLiteral("TipTransactionsReport"),
           QStringLiteral("Tip on order %1 saved on this station; upload later: %2")
               .arg(t.orderId, QString::fromStdString(saved.message())));
    co_return std::nullopt;
  };
}

// Gives env its two terminal calls. Both closures hold their own copy of ecr, so the caller's
// context may go away, but the objects its pointers name must stay alive. In canAdjust nullopt
// means allowed and a text is the reason for refusing.
void useTipTerminal(TipReportEnv& env, EcrContext ecr) {
  env.canAdjust = [ecr](QString gateway) -> std::optional<QString> {
    const auto refusal = EcrService(ecr).canProcessTipAdjust(gateway.toStdString());
    if (!refusal) return std::nullopt;
    return QString::fromStdString(*refusal);
  };
  env.adjust = [ecr](EcrPaymentContext payment, qint64 cents) {
    // tipReportAdjust takes ecr by value, so the running task has its own copy and does not depend
    // on this closure staying alive.
    return tipReportAdjust(ecr, std::move(payment), cents);
  };
}

// Empty when no adjust is in doubt; the early return also guards the dereference that follows.
QString _tipAdjustUnknownText(const tips::TipTransaction& t) {
  if (!t.tipAdjustUnknown) return {};
  return QStringLiteral("Tip adjust $%1 unknown").arg(tipReportMoney(*t.tipAdjustUnknown));
}

// The split index is stored from zero and shown from one: order 12 with splitIndex 0 reads "12-1",
// and an unsplit order 12 reads "12".
QString _orderNumberLabel(const tips::TipTransaction& t) {
  const QString n = QString::number(t.dailySeq);
  return t.splitIndex ? n + QLatin1Char('-') + QString::number(*t.splitIndex + 1) : n;
}

// Falls back to the stored kind, trimmed, whenever a label can't be had: no catalogue, a kind that
// is not known, a key the catalogue lacks, or a label that is blank. A row therefore shows the
// stored text instead of an empty cell.
QString _orderKindLabel(const l10n::AppLocalizations* catalogue, const QString& kind) {
  const QString stored = kind.trimmed();
  if (!catalogue) return stored;
  const auto known = getOrderKind(kind.toStdString());
  if (!known) return stored;
  const QString key = QString::fromStdString(known->key);
  if (!catalogue->contains(key)) return stored;
  const QString label = catalogue->text(key).trimmed();
  return label.isEmpty() ? stored : label;
}

// Builds the whole receipt as one string: store header, totals, the card transactions, the
// gratuity orders when there are some, and the footer. The totals are summed here from the two
// lists passed in, so they match the rows printed below them.
QString _buildPrintableTipReport(const std::vector<tips::GratuityOrder>& gratuity, const ReportPrintContext& context,
                                 const QString& dateText, const l10n::AppLocalizations* catalogue,
                                 const std::vector<tips::TipTransaction>& transactions) {
  PrinterBase p(PrinterOptions{});
  const QString rule = QString(48, QLatin1Char('=')) + QLatin1Char('\n');
  const QString dash = QString(48, QLatin1Char('-')) + QLatin1Char('\n');
  QString out = p.buildStoreHeader(context.storeData);
  out += p.fontHeader();
  out += p.center(QStringLiteral("TIP TRANSACTIONS"), 48) + QLatin1Char('\n');
  out += p.fontNormal();
  out += QStringLiteral("Date : ") + dateText + QLatin1Char('\n');
  out += QStringLiteral("Count: ") + QString::number(transactions.size()) + QLatin1Char('\n');
  out += rule;
  double tipsTotal = 0;
  for (const auto& t : transactions) tipsTotal += t.tip;
  double gratTotal = 0;
  for (const auto& g : gratuity) gratTotal += g.gratuity;
  auto summary = [&p](const QString& label, double v) {
    // 34 and 14 fill the 48-column line, so the totals end at the same right edge as the Tip
    // column.
    return p.padR(label, 34) + p.padL(tipReportGrouped(v), 14) + QLatin1Char('\n');
  };
  out += summary(QStringLiteral("Total Tips"), tipsTotal);
  out += summary(QStringLiteral("Gratuity"), gratTotal);
  out += summary(QStringLiteral("Tips+Grat"), tipsTotal + gratTotal);
  out += dash;
  const int cOrder = tipReportColumn(0.18), cKind = tipReportColumn(0.28), cLast = tipReportColumn(0.14),
            cAmt = tipReportColumn(0.20);
  // The last column takes what rounding down left over. The shares give 8, 13, 6 and 9, together
  // 36, so Tip gets 12 and the line is exactly 48 wide. A changed share moves this column, not the
  // line width.
  const int cTip = std::max(4, 48 - cOrder - cKind - cLast - cAmt);
  if (!transactions.empty()) {
    out += p.padR(QStringLiteral("Order"), cOrder) + p.padR(QStringLiteral("Kind"), cKind) +
           p.padR(QStringLiteral("Last4"), cLast) + p.padL(QStringLiteral("Amt"), cAmt) +
           p.padL(QStringLiteral("Tip"), cTip) + QLatin1Char('\n');
    out += dash;
    for (const auto& t : transactions)
      out += tipReportCell(p, _orderNumberLabel(t), cOrder) + tipReportCell(p, _orderKindLabel(catalogue, t.kind), cKind) +
             tipReportCell(p, t.last4, cLast) + p.padL(tipReportGrouped(t.amount), cAmt) +
             p.padL(tipReportGrouped(t.tip), cTip) + QLatin1Char('\n');
  } else {
    out += QStringLiteral("No credit card transactions\n");
  }
  if (!gratuity.empty()) {
    const int gOrder = tipReportColumn(0.25), gKind = tipReportColumn(0.35);
    // Same remainder rule as above: 12 for the order and 16 for the kind leave 20 for the
    // gratuity.
    const int gGrat = std::max(4, 48 - gOrder - gKind);
    out += QLatin1Char('\n') + rule + QStringLiteral("GRATUITY ORDERS\n") + dash;
    out += p.padR(QStringLiteral("Order"), gOrder) + p.padR(QStringLiteral("Kind"), gKind) +
           p.padL(QStringLiteral("Grat"), gGrat) + QLatin1Char('\n');
    out += dash;
    for (const auto& g : gratuity)
      out += tipReportCell(p, QString::number(g.dailySeq), gOrder) +
             tipReportCell(p, _orderKindLabel(catalogue, g.kind), gKind) + p.padL(tipReportGrouped(g.gratuity), gGrat) +
             QLatin1Char('\n');
  }
  out += p.buildReportFooter(context.operatorName, context.printTime, context.station);
  return out;
}

// Builds the fixed widgets and draws them once without data; loading waits for the first show. An
// env passed in is used as it is, while nullopt has ensureEnv look one up later.
TipTransactionsReport::TipTransactionsReport(ReportContext context, QDateTime date, DateChange onDateChanged,
                                             RegisterActions registration, std::optional<QString> serverId,
                                             bool dateChangeable, std::optional<TipReportEnv> env, QWidget* parent)
    : DatedReportView(parent),
      context_(std::move(context)),
      date_(std::move(date)),
      onDateChanged_(std::move(onDateChanged)),
      registration_(std::move(registration)),
      serverId_(std::move(serverId)),
      dateChangeable_(dateChangeable),
      env_(std::move(env)) {
  setObjectName(QStringLiteral("tipTransactionsReport"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  leftContent_ = new QWidget(this);
  left_ = new QVBoxLayout(leftContent_);
  left_->setContentsMargins(12, 8, 12, 8);
  row->addWidget(leftContent_, 1);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::VLine);
  row->addWidget(divider);

  right_ = new QWidget(this);
  right_->setObjectName(QStringLiteral("tipRightPanel"));
  right_->setFixedWidth(kRightPanelWidth);
  auto* rc = new QVBoxLayout(right_);
  rc->setContentsMargins(12, 8, 12, 8);
  auto* caption = new QLabel(QStringLiteral("Order #"), right_);
  caption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  rc->addWidget(caption);
  orderBox_ = new QLabel(right_);
  orderBox_->setObjectName(QStringLiteral("tipOrderBox"));
  orderBox_->setFixedHeight(40);
  ui::setRole(orderBox_, "card");
  rc->addWidget(orderBox_);
  auto* keys = new QGridLayout;
  keys->setSpacing(4);
  // Read row by row as a grid four wide, with an empty string leaving a gap. The entries must stay
  // at 16 for the keys to keep their places: "CC" is entry 7 and lands in row 1, column 3, and
  // "Ok" is entry 15 in row 3, column 3.
  const QStringList orderKeys{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("\u2190"),
                              QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("CC"),
                              QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QString(),
                              QString(),           QStringLiteral("0"), QString(),           QStringLiteral("Ok")};
  for (int i = 0; i < orderKeys.size(); ++i) {
    const QString k = orderKeys[i];
    if (k.isEmpty()) continue;
    auto* b = new QPushButton(k, right_);
    b->setObjectName(QStringLiteral("tipOrderKey_") + k);
    b->setMinimumHeight(34);
    keys->addWidget(b, i / 4, i % 4);
    // The key's own text picks the action, and whatever isn't one of the three special texts is
    // appended as a digit. A renamed special key has to be changed in the list and here alike.
    connect(b, &QPushButton::clicked, this, [this, k] {
      if (k == QLatin1String("\u2190")) _onOrderBackspace();
      else if (k == QLatin1String("CC")) _onOrderClear();
      else if (k == QLatin1String("Ok")) runDetached(_onOrderOk());
      else _onOrderDigit(k);
    });
  }
  rc->addLayout(keys);
  auto field = [this, rc](const char* name, TipEntryMode mode) {
    auto* b = new QPushButton(right_);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(44);
    // The busy check sits here because setEntryMode has none: switching the mode clears the
    // digits, which must not happen under a running submit.
    connect(b, &QPushButton::clicked, this, [this, mode] {
      if (!busy_) setEntryMode(mode);
    });
    rc->addWidget(b);
    return b;
  };
  totalField_ = field("tipTotalField", TipEntryMode::totalWithTip);
  tipField_ = field("tipAdjField", TipEntryMode::tipAdjustment);
  NumberPadOptions options;
  options.showDoubleZero = true;
  options.showOk = true;
  amountPad_ = new SimpleNumberPad(options, right_);
  amountPad_->setObjectName(QStringLiteral("tipAmountPad"));
  rc->addWidget(amountPad_, 1);
  connect(amountPad_, &SimpleNumberPad::keyPressed, this, [this](const QString& k) { _onAmountDigit(k); });
  connect(amountPad_, &SimpleNumberPad::backspacePressed, this, [this] { _onAmountBackspace(); });
  // _onAmountClear does not look at busy_ itself, unlike the digit and backspace handlers, so the
  // check is made before the call.
  connect(amountPad_, &SimpleNumberPad::clearPressed, this, [this] {
    if (!busy_) _onAmountClear();
  });
  connect(amountPad_, &SimpleNumberPad::okPressed, this, [this] { runDetached(_onSubmitTip()); });
  // Lies over the panel outside its layout. refreshRight gives it its size, shows it while a
  // submit runs and raises it above the other widgets.
  busyLayer_ = new QWidget(right_);
  busyLayer_->setObjectName(QStringLiteral("tipBusyLayer"));
  busyLayer_->setStyleSheet(QStringLiteral("#tipBusyLayer{background:rgba(0,0,0,60);}"));
  auto* bl = new QVBoxLayout(busyLayer_);
  auto* spinner = new QProgressBar(busyLayer_);
  // An empty range makes the bar run as a busy indicator without a percentage.
  spinner->setRange(0, 0);
  bl->addStretch(1);
  bl->addWidget(spinner);
  bl->addStretch(1);
  busyLayer_->hide();
  row->addWidget(right_);

  if (registration_) {
    // The two callbacks, reload and print, are handed to code outside the view and may be called
    // after it is gone, hence the weak pointer.
    QPointer<TipTransactionsReport> self(this);
    registration_(
        this, [self] { if (self) runDetached(self->_load()); }, [self] { if (self) self->_printReport(); });
  }
  // Has to come last, since both calls use the widgets created above.
  rebuildLeft();
  refreshRight();
}

// The first show starts the first load, and later shows do nothing. Waiting until then matters
// because ensureEnv searches for the store upward from this widget, which needs the widget to be
// in its place in the window.
void TipTransactionsReport::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  runDetached(_load());
}

// Runs the lookup at most once and keeps what it finds, even an env with nothing in it. An env
// given to the constructor is left alone, including its missing payment settings.
void TipTransactionsReport::ensureEnv() {
  if (env_) return;
  env_ = storeTipReportEnv(this, ownedBackend_);
  // The tip alert needs the payment settings, so the report's own store supplies them when the
  // lookup found none.
  if (context_.store && !env_->paymentSettings) env_->paymentSettings = &context_.store->documents().payment();
}

void TipTransactionsReport::setReport(const QString& storeId, const QDateTime& date) {
  // Compares the calendar day, not the time, so the same day with another hour redraws without a
  // new read. Before the first show nothing is loaded either: the values are just stored and
  // showEvent loads with them.
  const bool reload = storeId != context_.storeId || date.date() != date_.date();
  context_.storeId = storeId;
  date_ = date;
  rebuildLeft();
  if (reload && started_) runDetached(_load());
}

// Reads the day's tips and replaces result_ when they arrive. Loads can overlap, for instance when
// the date is changed twice quickly, and the generation number decides which one may store its
// answer.
QCoro::Task<> TipTransactionsReport::_load() {
  ensureEnv();
  QPointer<TipTransactionsReport> self(this);
  const int generation = ++generation_;
  loading_ = true;
  rebuildLeft();
  tips::TipTransactionResult result;
  if (env_->backend) {
    // The service is made once and used for later loads and tip writes. It is built on a reference
    // to the backend, so env_ must not be replaced while the service lives.
    if (!service_) {
      service_ = std::make_unique<tips::TipTransactionService>(*env_->backend);
      // The recorder's writer needs both parts, since it takes them by reference. With one of them
      // missing the service is left without a mark writer.
      if (env_->recorder && env_->orders)
        service_->setMarkWriter(recorderTipWriter(*env_->recorder, *env_->orders, env_->backend));
    }
    // Not a conditional expression: the compiler mishandles co_await inside one.
    if (serverId_) result = co_await service_->fetchByServerId(date_.date(), *serverId_, context_.storeId);
    else result = co_await service_->fetchAll(date_.date(), context_.storeId);
  }
  // self is tested first because generation_ is a member. If load 4 is still waiting when load 5
  // starts, load 4 wakes with 4 against 5 and drops its answer, leaving loading_ set until load 5
  // is done.
  if (!self || generation != generation_) co_return;
  result_ = std::move(result);
  loading_ = false;
  rebuildLeft();
  emit loaded();
}

// Made anew on each call from the store's current locale. Without a store the rows show the kind
// as it is stored.
std::optional<l10n::AppLocalizations> TipTransactionsReport::catalogue() const {
  if (!context_.store) return std::nullopt;
  return l10n::localizationsForCode(context_.store->locale());
}

void TipTransactionsReport::snack(const QString& text) {
  if (context_.snack) context_.snack(text, 4000);
}

// The digits typed are cents: "1250" gives 12.50 and "5" gives 0.05. Nothing typed, or text that
// does not fit the integer, gives 0.
double TipTransactionsReport::_parsedAmount() const {
  if (amountDigits_.isEmpty()) return 0;
  bool ok = false;
  const qlonglong cents = amountDigits_.toLongLong(&ok);
  return ok ? static_cast<double>(cents) / 100.0 : 0;
}

double TipTransactionsReport::_calculatedTip() const {
  if (!selected_) return 0;
  return mode_ == TipEntryMode::tipAdjustment ? _parsedAmount() : _parsedAmount() - selected_->amount;
}

// The counterpart of _calculatedTip: in tip mode, 3.50 typed on a 20.00 payment gives 23.50.
double TipTransactionsReport::_calculatedTotalWithTip() const {
  if (!selected_) return 0;
  return mode_ == TipEntryMode::totalWithTip ? _parsedAmount() : selected_->amount + _parsedAmount();
}

void TipTransactionsReport::_selectTransaction(const tips::TipTransaction& t) {
  // selected_ is a copy, so it stays valid when result_ is replaced by a reload. The price is that
  // a change to a row has to be copied over as well, as the two local update methods do.
  selected_ = t;
  orderText_ = QString::number(t.dailySeq);
  amountDigits_.clear();
  rebuildLeft();
  refreshRight();
}

// Runs at each order key, so the selection follows the typing: "1" picks order 1 if it is listed,
// and "12" then picks order 12. When several listed payments share a number, such as the parts of
// a split order, the first one wins; the others are reached by clicking their row.
void TipTransactionsReport::_trySelectOrder() {
  if (orderText_.isEmpty()) {
    selected_.reset();
  } else {
    bool ok = false;
    const int n = orderText_.toInt(&ok);
    if (!ok) return;
    selected_.reset();
    if (result_)
      for (const auto& t : result_->transactions)
        if (t.dailySeq == n) {
          selected_ = t;
          amountDigits_.clear();
          break;
        }
  }
  rebuildLeft();
  refreshRight();
}

void TipTransactionsReport::_onOrderDigit(const QString& d) {
  orderText_ += d;
  _trySelectOrder();
}

void TipTransactionsReport::_onOrderBackspace() {
  if (orderText_.isEmpty()) return;
  orderText_.chop(1);
  _trySelectOrder();
}

void TipTransactionsReport::_onOrderClear() {
  orderText_.clear();
  selected_.reset();
  amountDigits_.clear();
  rebuildLeft();
  refreshRight();
}

// Opens the order's details from the loaded list if the number is there, and otherwise asks the
// backend for the day's order with that number. An empty box does neither, because toInt fails on
// it.
QCoro::Task<> TipTransactionsReport::_onOrderOk() {
  _trySelectOrder();
  if (selected_) {
    co_await _showOrderDetails(selected_->orderId);
    co_return;
  }
  bool ok = false;
  const int n = orderText_.toInt(&ok);
  if (ok) co_await _searchOrderByDailySeq(n);
}

// Finds an order the report does not list, by its number on the shown day, and puts it into the
// order session before opening it. _showOrderDetails can then take it from the session snapshot
// without a second read.
QCoro::Task<> TipTransactionsReport::_searchOrderByDailySeq(int n) {
  ensureEnv();
  QPointer<TipTransactionsReport> self(this);
  if (!env_->orders || !env_->findOrderBySeq) {
    snack(QStringLiteral("Order session unavailable"));
    co_return;
  }
  // Kept in a local so that the code after the wait does not have to go through env_.
  OrderSession* orders = env_->orders;
  const tips::TipRows rows =
      co_await env_->findOrderBySeq(context_.storeId, date_.date().toString(QStringLiteral("yyyy-MM-dd")), n);
  if (!self) co_return;
  // Both a failed read and a duplicate number stop here; a number that matched nothing gets its
  // own message below.
  if (!rows.ok || rows.rows.size() > 1) {
    snack(QStringLiteral("Failed to search order: ") +
          (rows.ok ? QStringLiteral("more than one order has that number") : rows.error));
    co_return;
  }
  if (rows.rows.empty() || !rows.rows[0].is_object() || !rows.rows[0].contains("data") ||
      !rows.rows[0]["data"].is_object()) {
    snack(QStringLiteral("Order #%1 not found for %2").arg(n).arg(QLocale::c().toString(date_.date(), "MMM d")));
    co_return;
  }
  const QString id = tips::tipText(rows.rows[0], "id").value_or(QString());
  co_await orders->addToSynced(id.toStdString(), rows.rows[0]["data"]);
  if (self) co_await self->_showOrderDetails(id);
}

// Looks in the order session first and asks the backend by id when the order is not there. A
// fetched order is added to the session and read back from it, so the dialog is built from a
// snapshot in either case. orderId is taken by value because the caller's selected_ may change
// during the waits.
QCoro::Task<> TipTransactionsReport::_showOrderDetails(QString orderId) {
  ensureEnv();
  QPointer<TipTransactionsReport> self(this);
  if (!env_->orders) {
    snack(QStringLiteral("Order session unavailable"));
    co_return;
  }
  OrderSession* orders = env_->orders;
  std::optional<Json> order = orders->snapshot(orderId.toStdString());
  if (!order && env_->findOrderById) {
    const tips::TipRows rows = co_await env_->findOrderById(orderId);
    if (!self) co_return;
    if (!rows.ok) {
      snack(QStringLiteral("Failed to load order: ") + rows.error);
      co_return;
    }
    if (rows.rows.empty() || !rows.rows[0].is_object() || !rows.rows[0].contains("data") ||
        !rows.rows[0]["data"].is_object()) {
      snack(QStringLiteral("Order not found"));
      co_return;
    }
    co_await orders->addToSynced(orderId.toStdString(), rows.rows[0]["data"]);
    if (!self) co_return;
    order = orders->snapshot(orderId.toStdString());
  }
  if (!order) {
    snack(QStringLiteral("Order not found"));
    co_return;
  }
  // A missing or malformed facts entry becomes an empty object, so the dialog is still opened.
  const Json facts = order->contains("facts") && (*order)["facts"].is_object() ? (*order)["facts"] : Json::object();
  if (env_->showDetails) co_await env_->showDetails(this, facts, tileFromOrder(*order));
}

void TipTransactionsReport::_onAmountDigit(const QString& text) {
  if (busy_) return;
  // The station's other money pads stop at 9,999,999.99; past that a key changes nothing,
  // so a held key can never send the terminal an amount no one meant.
  bool ok = false;
  // The limit is tested on the whole text the key would produce. The double zero key therefore
  // adds both zeros or neither: after "99999999" it would give 9999999900 cents and is ignored.
  const qlonglong cents = (amountDigits_ + text).toLongLong(&ok);
  if (!ok || cents > 999'999'999) return;
  amountDigits_ += text;
  refreshRight();
}

void TipTransactionsReport::_onAmountBackspace() {
  if (busy_ || amountDigits_.isEmpty()) return;
  amountDigits_.chop(1);
  refreshRight();
}

void TipTransactionsReport::_onAmountClear() {
  amountDigits_.clear();
  refreshRight();
}

// The digits are cleared because they mean something else in the other mode: "500" is a tip of
// 5.00 in one and a total of 5.00 in the other.
void TipTransactionsReport::setEntryMode(TipEntryMode mode) {
  mode_ = mode;
  amountDigits_.clear();
  refreshRight();
}

void TipTransactionsReport::toggleGratuity() {
  gratuityOpen_ = !gratuityOpen_;
  rebuildLeft();
}

// Sends the typed tip for the selected payment through its checks, then to the terminal if one
// took the payment, then to the stored order. The order matters: the record is changed after the
// terminal has agreed, so a refused adjust leaves the report as it was.
QCoro::Task<> TipTransactionsReport::_onSubmitTip() {
  if (!selected_ || busy_) co_return;
  ensureEnv();
  QPointer<TipTransactionsReport> self(this);
  // A copy, because the list on the left can still be clicked or reloaded during the waits. The
  // tip has to go to the payment that was selected when OK was pressed.
  const tips::TipTransaction t = *selected_;
  const double tip = _calculatedTip();
  // Reached in total mode when the total typed is below the payment's amount or missing. A tip of
  // zero passes, which is how a tip can be set back to nothing.
  if (tip < 0) {
    snack(QStringLiteral("Invalid tip amount"));
    co_return;
  }
  // An env can bring its own way to ask; otherwise the message box is used, with a weak pointer to
  // this view as its parent.
  tips::TipConfirm confirm = env_->confirm;
  if (!confirm)
    confirm = [host = QPointer<QWidget>(this)](QString title, QString text) {
      return tipReportConfirmDialog(host, std::move(title), std::move(text));
    };
  const bool go = co_await tips::checkTipAlert(confirm, env_->paymentSettings, tip, t.amount);
  if (!self || !go) co_return;
  const QString gateway = t.gateway.value_or(QString());
  // A terminal is involved just when the payment has a transaction id and came through one of
  // these three gateways. Any other payment skips straight to the stored order.
  const bool terminal = t.transId && !t.transId->isEmpty() &&
                        (gateway == QLatin1String("PAX") || gateway == QLatin1String("CodePay Same Terminal") ||
                         gateway == QLatin1String("CodePay WLAN"));
  if (terminal && env_->canAdjust) {
    // Asked before anything is sent or written, so a refusal ends the submit with nothing to undo.
    if (const auto refusal = env_->canAdjust(gateway)) {
      snack(*refusal);
      co_return;
    }
  }
  // Set after the last check that can turn the submit away, so the returns above need no done().
  // From here on, a path that ends with the view still alive has to call it, or the pad stays
  // locked.
  busy_ = true;
  refreshRight();
  auto done = [self] {
    if (!self) return;
    self->busy_ = false;
    self->refreshRight();
    emit self->submitted();
  };
  // A terminal seam or the write may throw: the pad must come back whatever happens.
  const char* step = "Tip adjust failed: ";
  try {
    if (terminal) {
      // Rounded, not cut off: 1.15 * 100 is 114.99999999999999 as a double, which a plain cast
      // would send as 114 cents instead of 115.
      const auto cents = static_cast<qint64>(std::llround(tip * 100));
      Json payment{{"trans_id", t.transId->toStdString()}, {"gw_kind", gateway.toStdString()}};
      // Connection details stored with the payment are passed along when they are valid. tcpIp is
      // dereferenced without a test of its own, so this relies on isValid covering it; the same
      // goes for wlanIp below.
      if (gateway == QLatin1String("PAX") && t.tcpSettings && t.tcpSettings->isValid())
        payment["tcp_settings"] = {{"tcp_ip", t.tcpSettings->tcpIp->toStdString()},
                                   {"tcp_port", t.tcpSettings->tcpPort.value_or(QString()).toStdString()},
                                   {"tcp_timeout", t.tcpSettings->tcpTimeout},
                                   {"tcp_comm_type", t.tcpSettings->tcpCommType.toStdString()}};
      if (gateway == QLatin1String("CodePay WLAN") && t.wlanSettings && t.wlanSettings->isValid())
        payment["wlan_settings"] = {{"wlan_ip", t.wlanSettings->wlanIp->toStdString()},
                                    {"wlan_port", t.wlanSettings->wlanPort},
                                    {"wlan_app_id", t.wlanSettings->wlanAppId.value_or(QString()).toStdString()},
                                    {"wlan_timeout", t.wlanSettings->wlanTimeout}};
      // Stands as the answer when env_ has no adjust call.
      EcrTransactionResult adjusted = EcrTransactionResult::error("No payment provider found.");
      if (env_->adjust) {
        EcrPaymentContext stored(t.orderId.toStdString(), t.dailySeq, std::move(payment));
        adjusted = co_await env_->adjust(std::move(stored), cents);
      }
      if (!self) co_return;
      if (!adjusted.success && adjusted.unanswered) {
        // The terminal may have added it: kept on the record so staff check there first.
        std::optional<QString> failure = QStringLiteral("Failed to update tip: no backend");
        if (service_) failure = co_await service_->markTipAdjustUnknown(t, tip);
        if (!self) co_return;
        // The row gets its mark once the stored record has it, so the list does not show a warning
        // that would vanish at the next load.
        if (!failure) _markAdjustUnknownLocally(t.paymentId, tip);
        snack(QStringLiteral("Tip adjust result unknown: check the terminal"));
        done();
        co_return;
      }
      // The terminal said no, so the stored tip is not touched.
      if (!adjusted.success) {
        snack(QStringLiteral("Tip adjust failed: ") + QString::fromStdString(adjusted.message));
        done();
        co_return;
      }
    }
    // From here a thrown error concerns the stored order and no longer the terminal, and the
    // message has to tell staff which of the two failed.
    step = "Failed to update tip: ";
    std::optional<QString> failure = QStringLiteral("Failed to update tip: no backend");
    if (service_) failure = co_await service_->updateTip(t, tip);
    if (!self) co_return;
    // No failure text means the write went through. The list is then changed in place, without a
    // new read, and the digits are cleared; after a failure they stay in the field.
    if (!failure) {
      snack(QStringLiteral("Tip updated: $") + tipReportMoney(tip));
      _updateTransactionLocally(t.paymentId, tip);
      amountDigits_.clear();
    } else {
      snack(*failure);
    }
  } catch (const std::exception& e) {
    logw(QStringLiteral("TipTransactionsReport"), QStringLiteral("tip submit threw"), QString::fromUtf8(e.what()));
    if (self) snack(QString::fromLatin1(step) + QString::fromUtf8(e.what()));
  }
  // Also reached after an exception, which is what unlocks the pad in that case. It tests self
  // itself, so it may be called when the view is gone.
  done();
}

// Finds the row by payment id, because an order number can belong to several payments. The changed
// row is copied into selected_ too, which would otherwise keep the old values. If the list no
// longer holds the payment, the selection stays as it is.
void TipTransactionsReport::_markAdjustUnknownLocally(const QString& paymentId, double tip) {
  if (!result_) return;
  for (auto& t : result_->transactions) {
    if (t.paymentId != paymentId) continue;
    t.tipAdjustUnknown = tip;
    selected_ = t;
    break;
  }
  rebuildLeft();
  refreshRight();
}

// Works like _markAdjustUnknownLocally but sets the tip; the totals on the cards follow, since
// rebuildLeft asks result_ for them again.
void TipTransactionsReport::_updateTransactionLocally(const QString& paymentId, double tip) {
  if (!result_) return;
  for (auto& t : result_->transactions) {
    if (t.paymentId != paymentId) continue;
    t.tip = tip;
    selected_ = t;
    break;
  }
  rebuildLeft();
  refreshRight();
}

void TipTransactionsReport::_printReport() {
  if (!result_ || result_->isEmpty()) {
    snack(QStringLiteral("Nothing to print"));
    return;
  }
  if (!context_.store) {
    snack(QStringLiteral("No receipt printer configured"));
    return;
  }
  ReportPrintRequest request;
  request.successMessage = QStringLiteral("Tip report sent to printer");
  request.transport = context_.printerTransport;
  request.now = context_.now;
  QPointer<TipTransactionsReport> self(this);
  // The lambda captures nothing and gets its values as parameters, because parameters are kept in
  // the coroutine while captures would die with this temporary closure at the first wait. Printing
  // goes on with its own copy of the result even if the view closes; self is there just for the
  // closing message.
  runDetached([](StoreContext* store, tips::TipTransactionResult result, QString dateText, ReportPrintRequest request,
                 QPointer<TipTransactionsReport> self) -> QCoro::Task<> {
    std::function<QString(const ReportPrintContext&)> build = [result, dateText, store](const ReportPrintContext& c) {
      // The locale is read when the receipt is built, and the catalogue lives until the text is
      // finished, which is as long as its address is needed. The store pointer has to stay valid
      // up to that moment.
      const l10n::AppLocalizations catalogue = l10n::localizationsForCode(store->locale());
      return _buildPrintableTipReport(result.gratuityOrders, c, dateText, &catalogue, result.transactions);
    };
    const QString message = co_await printReport(*store, std::move(build), std::move(request));
    if (self) self->snack(message);
  }(context_.store, *result_, date_.date().toString(QStringLiteral("yyyy-MM-dd")), std::move(request), self));
}

// Redraws the right panel from the state and changes none of it. The field of the active mode
// shows what is typed and the other one what follows from it, or 0 while no payment is selected.
void TipTransactionsReport::refreshRight() {
  orderBox_->setText(orderText_);
  const ui::Palette& p = ui::paletteOf(this);
  const bool totalMode = mode_ == TipEntryMode::totalWithTip;
  auto style = [&p](QPushButton* b, const QString& caption, double value, bool active) {
    b->setText(caption + QStringLiteral("\n") + tipReportMoney(value));
    b->setStyleSheet(active ? QStringLiteral("QPushButton{border:3px solid %1;color:teal;font-weight:bold;}")
                                  .arg(p.primary.name())
                            : QString());
    b->setProperty("active", active);
  };
  style(totalField_, QStringLiteral("Total w. Tip"), totalMode ? _parsedAmount() : _calculatedTotalWithTip(),
        totalMode);
  style(tipField_, QStringLiteral("Tip Adj."), totalMode ? _calculatedTip() : _parsedAmount(), !totalMode);
  for (auto* b : amountPad_->findChildren<QPushButton*>())
    if (b->text() == QLatin1String("CC") || b->text() == QLatin1String("OK")) b->setEnabled(!busy_);
  // The layer is in no layout, so its size is taken from the panel at each refresh.
  busyLayer_->setGeometry(right_->rect());
  busyLayer_->setVisible(busy_);
  if (busy_) busyLayer_->raise();
}

// Throws away the whole left column and builds it again from result_, loading_, selected_ and
// gratuityOpen_. Since no widget in it survives, nothing outside may keep a pointer to one.
void TipTransactionsReport::rebuildLeft() {
  while (QLayoutItem* item = left_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion waits for the event loop because the rebuild can be started by a click on one of
      // these widgets. Hiding it at once keeps the old widget from showing over the new ones until
      // then.
      w->hide();
      w->deleteLater();
    }
    // takeAt gives the layout item to the caller, and deleting it does not delete its widget.
    delete item;
  }
  const ui::Palette& p = ui::paletteOf(this);
  auto* dateBar = new QPushButton(QStringLiteral("\U0001F4C5  ") +
                                      QLocale::c().toString(date_.date(), QStringLiteral("ddd, MMM d yyyy")) +
                                      (dateChangeable_ ? QStringLiteral("  \u25BE") : QString()),
                                  leftContent_);
  dateBar->setObjectName(QStringLiteral("tipDateBar"));
  dateBar->setEnabled(dateChangeable_);
  QPointer<TipTransactionsReport> self(this);
  connect(dateBar, &QPushButton::clicked, this, [self] {
    if (!self) return;
    runDetached([](QPointer<TipTransactionsReport> self) -> QCoro::Task<> {
      const QDate today = (self->context_.now ? self->context_.now() : QDateTime::currentDateTime()).date();
      const auto picked = co_await pickDate(self, self->date_.date(), today.addDays(-kTipReportPickDays),
                                            today.addDays(kTipReportPickDays));
      // The view does not change date_ here. It reports the picked day, and the date on display
      // changes when setReport is called with it.
      if (self && picked && self->onDateChanged_) self->onDateChanged_(QDateTime(*picked, QTime(0, 0)));
    }(self));
  });
  left_->addWidget(dateBar, 0, Qt::AlignLeft);

  const std::optional<l10n::AppLocalizations> kinds = catalogue();
  const l10n::AppLocalizations* kindCatalogue = kinds ? &*kinds : nullptr;
  const tips::TipTransactionResult empty;
  // Before the first load finishes, an empty result stands in and the cards show zeros. r may
  // refer to a local, so the click handler below goes through self->result_ instead.
  const tips::TipTransactionResult& r = result_ ? *result_ : empty;
  auto* cards = new QWidget(leftContent_);
  auto* cardRow = new QHBoxLayout(cards);
  cardRow->setContentsMargins(0, 0, 0, 0);
  cardRow->setSpacing(8);
  cardRow->addWidget(new TipReportCard(QStringLiteral("tipCreditCard"), QStringLiteral("Credit Tips"),
                                       QStringLiteral("$") + tipReportMoney(r.totalTips()),
                                       iconGlyph(QStringLiteral("credit_card")), QColor(0x1E88E5), {}, cards));
  cardRow->addWidget(new TipReportCard(QStringLiteral("tipGratuityCard"), QStringLiteral("Gratuity"),
                                       QStringLiteral("$") + tipReportMoney(r.totalGratuity()),
                                       gratuityOpen_ ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"),
                                       QColor(0xFB8C00), [self] { if (self) self->toggleGratuity(); }, cards));
  cardRow->addWidget(new TipReportCard(QStringLiteral("tipTotalCard"), QStringLiteral("Total Tips"),
                                       QStringLiteral("$") + tipReportMoney(r.totalTipsAndGrat()),
                                       iconGlyph(QStringLiteral("volunteer_activism")), QColor(0x43A047), {}, cards));
  cardRow->addWidget(new TipReportCard(QStringLiteral("tipOrdersCard"), QStringLiteral("Orders"),
                                       QString::number(r.transactions.size()), iconGlyph(QStringLiteral("receipt")),
                                       p.primary, {}, cards));
  left_->addWidget(cards);

  auto* header = new QLabel(QStringLiteral("Credit Card Transactions"), leftContent_);
  header->setStyleSheet(QStringLiteral("font-weight:bold;"));
  left_->addWidget(header);
  // Heading widths have to match the widths in the rows below, and the side margin of 8 is the
  // same in both, so that the texts line up. A width of 0 marks the column that takes the
  // remaining space.
  auto headings = [this](std::vector<std::tuple<QString, int, Qt::Alignment>> cols) {
    auto* w = new QWidget(leftContent_);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(8, 0, 8, 0);
    for (const auto& [text, width, align] : cols) {
      auto* l = tipReportCellLabel(text, width, align, w);
      l->setStyleSheet(QStringLiteral("font-weight:600;"));
      h->addWidget(l, width > 0 ? 0 : 1);
    }
    return w;
  };
  left_->addWidget(headings({{QStringLiteral("Order #"), 100, Qt::AlignLeft},
                             {QStringLiteral("Ref #"), 80, Qt::AlignLeft},
                             {QStringLiteral("Last4"), 70, Qt::AlignLeft},
                             {QStringLiteral("Amount"), 80, Qt::AlignRight},
                             {QStringLiteral("Tip"), 0, Qt::AlignRight}}));
  // The theme's surface, so rows read in the dark theme too.
  const QString listStyle = QStringLiteral("QListWidget{background:%1;color:%2;border:1px solid %3;}"
                                           "QListWidget::item:selected{background:%4;}")
                                .arg(p.surface.name(), p.onSurface.name(), p.outlineVariant.name(),
                                     ui::withAlpha(p.primary, 0.25).name(QColor::HexArgb));
  auto* list = new QListWidget(leftContent_);
  list->setObjectName(QStringLiteral("tipTransactionList"));
  list->setStyleSheet(listStyle);
  if (loading_) {
    auto* spinner = new QProgressBar(leftContent_);
    spinner->setObjectName(QStringLiteral("tipLoading"));
    spinner->setRange(0, 0);
    left_->addWidget(spinner);
    list->hide();
  } else if (r.error) {
    // A read that failed is no day without tips.
    list->addItem(QStringLiteral("Could not load the tip transactions: ") + *r.error);
  } else if (r.transactions.empty()) {
    list->addItem(QStringLiteral("No transactions found"));
  } else {
    for (const auto& t : r.transactions) {
      auto* item = new QListWidgetItem(list);
      // Made without a parent; setItemWidget hands it to the list.
      auto* w = new QWidget;
      auto* h = new QHBoxLayout(w);
      h->setContentsMargins(8, 4, 8, 4);
      h->addWidget(tipReportCellLabel(_orderNumberLabel(t) + QStringLiteral("  ") + _orderKindLabel(kindCatalogue, t.kind), 100,
                                      Qt::AlignLeft, w));
      h->addWidget(tipReportCellLabel(t.transId && !t.transId->isEmpty() ? *t.transId : QStringLiteral("-"), 80,
                                      Qt::AlignLeft, w));
      h->addWidget(tipReportCellLabel(t.last4, 70, Qt::AlignLeft, w));
      h->addWidget(tipReportCellLabel(tipReportMoney(t.amount), 80, Qt::AlignRight, w));
      auto* tipLabel = tipReportCellLabel(tipReportMoney(t.tip), 0, Qt::AlignRight, w);
      if (t.tip > 0) tipLabel->setStyleSheet(QStringLiteral("color:#2E7D32;font-weight:600;"));
      h->addWidget(tipLabel, 1);
      // A lost adjust answer: staff check the terminal before asking again.
      if (t.tipAdjustUnknown) {
        auto* unknown = tipReportCellLabel(_tipAdjustUnknownText(t), 0, Qt::AlignRight, w);
        unknown->setObjectName(QStringLiteral("tipAdjustUnknown"));
        unknown->setStyleSheet(QStringLiteral("color:#C62828;font-weight:600;"));
        h->addWidget(unknown);
      }
      // Taken after the labels are added, because the item does not follow the size of its widget
      // by itself and the row would be cut off.
      item->setSizeHint(w->sizeHint());
      item->setData(Qt::UserRole, t.paymentId);
      list->setItemWidget(item, w);
      // Restores the highlight the rebuild lost. It compares payment ids, so one part of a split
      // order is marked and not all of them.
      if (selected_ && selected_->paymentId == t.paymentId) item->setSelected(true);
    }
    // Connected just when the list holds transactions, so the message rows do nothing. Rows are
    // added in the order of result_->transactions, which lets the row number serve as index; the
    // bounds are tested because result_ may have changed since this list was built.
    connect(list, &QListWidget::itemClicked, this, [self, list](QListWidgetItem* item) {
      if (!self || !self->result_) return;
      const int row = list->row(item);
      if (row >= 0 && static_cast<std::size_t>(row) < self->result_->transactions.size())
        self->_selectTransaction(self->result_->transactions[static_cast<std::size_t>(row)]);
    });
  }
  left_->addWidget(list, 1);

  if (gratuityOpen_) {
    auto* gh = new QLabel(QStringLiteral("Gratuity Orders (%1 orders, $%2)")
                              .arg(r.gratuityOrders.size())
                              .arg(tipReportMoney(r.totalGratuity())),
                          leftContent_);
    gh->setObjectName(QStringLiteral("tipGratuityHeader"));
    gh->setStyleSheet(QStringLiteral("font-weight:bold;"));
    left_->addWidget(gh);
    left_->addWidget(headings({{QStringLiteral("Order #"), 100, Qt::AlignLeft},
                               {QStringLiteral("Kind"), 100, Qt::AlignLeft},
                               {QStringLiteral("Gratuity"), 0, Qt::AlignRight}}));
    auto* glist = new QListWidget(leftContent_);
    glist->setObjectName(QStringLiteral("tipGratuityList"));
    glist->setStyleSheet(listStyle);
    // Stays blank during a load, so that it doesn't claim there are no gratuity orders before the
    // answer is in.
    if (!loading_) {
      if (r.gratuityOrders.empty()) glist->addItem(QStringLiteral("No gratuity orders found"));
      for (const auto& g : r.gratuityOrders) {
        auto* item = new QListWidgetItem(glist);
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(8, 4, 8, 4);
        h->addWidget(tipReportCellLabel(QString::number(g.dailySeq), 100, Qt::AlignLeft, w));
        h->addWidget(tipReportCellLabel(g.kind.toUpper(), 100, Qt::AlignLeft, w));
        auto* amount = tipReportCellLabel(tipReportMoney(g.gratuity), 0, Qt::AlignRight, w);
        amount->setStyleSheet(QStringLiteral("color:#EF6C00;"));
        h->addWidget(amount, 1);
        item->setSizeHint(w->sizeHint());
        glist->setItemWidget(item, w);
      }
    }
    left_->addWidget(glist, 1);
  }
}

}  // namespace kestrio::reports
