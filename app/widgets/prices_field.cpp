#include "app/widgets/prices_field.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include "app/widgets/price_rows.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Rejects a keystroke that would leave more than two decimals or a second point.
class TwoDecimalValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    return price_rows::acceptsTwoDecimals(input) ? Acceptable : Invalid;
  }
};

QString text(const Json& row, const char* key) {
  return row.contains(key) && row[key].is_string() ? QString::fromStdString(row[key].get<std::string>()) : QString();
}

QToolButton* smallButton(const QString& glyph, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(glyph);
  b->setToolTip(tip);
  ui::setRole(b, "icon");
  b->setFixedSize(30, 30);
  return b;
}

}  // namespace

PricesField::PricesField(const QString& label, QWidget* parent) : QWidget(parent) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 4, 0, 4);
  col->setSpacing(6);
  auto* head = new QHBoxLayout;
  label_ = new QLabel(label, this);
  ui::setRole(label_, "fieldlabel");
  head->addWidget(label_);
  unitPrice_ = new QLineEdit(this);
  unitPrice_->setPlaceholderText(QStringLiteral("0.00"));
  unitPrice_->setMaximumWidth(160);
  unitPrice_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  unitPrice_->setValidator(new TwoDecimalValidator(unitPrice_));
  connect(unitPrice_, &QLineEdit::textEdited, this, &PricesField::unitPriceChanged);
  head->addWidget(unitPrice_, 1);
  auto* add = smallButton(QStringLiteral("+"), QStringLiteral("Add sub price"), this);
  connect(add, &QToolButton::clicked, this, [this] {
    Json rows = rows_;
    rows.push_back(price_rows::emptyRow());
    emitRows(rows);
  });
  head->addWidget(add);
  col->addLayout(head);
  rowsBox_ = new QVBoxLayout;
  rowsBox_->setSpacing(6);
  col->addLayout(rowsBox_);
}

void PricesField::setValues(std::optional<QString> unitPrice, const Json& rows,
                            std::optional<QString> originalUnitPrice, const Json& originalRows) {
  unitPriceValue_ = std::move(unitPrice);
  originalUnitPrice_ = std::move(originalUnitPrice);
  rows_ = rows.is_array() ? rows : Json::array();
  originalRows_ = originalRows.is_array() ? originalRows : Json::array();
  const QString shown = unitPriceValue_.value_or(QString());
  if (unitPrice_->text() != shown) {
    unitPrice_->setText(shown);
    unitPrice_->setCursorPosition(shown.size());
  }
  rebuild();
}

bool PricesField::headerDirty() const {
  return price_rows::headerDirty(unitPriceValue_, originalUnitPrice_, rows_, originalRows_);
}

QList<PriceRowTile*> PricesField::tiles() const { return order_; }

void PricesField::rebuild() {
  ui::setState(label_, "dirty", headerDirty());
  QHash<QString, QPointer<PriceRowTile>> keep;
  QList<PriceRowTile*> order;
  const int n = static_cast<int>(rows_.size());
  for (int i = 0; i < n; ++i) {
    const Json row = price_rows::ensureUid(price_rows::sanitize(rows_[i]));
    const QString id = text(row, "id");
    PriceRowTile* tile = tilesById_.value(id);
    if (!tile || keep.contains(id)) tile = new PriceRowTile(this);
    keep.insert(id, tile);
    order << tile;
    tile->disconnect(this);
    tile->setRow(i, n, row, price_rows::rowDirty(rows_, originalRows_, i));
    connect(tile, &PriceRowTile::changed, this, [this, i](const Json& r) {
      Json rows = rows_;
      rows[i] = r;
      emitRows(rows);
    });
    connect(tile, &PriceRowTile::removeRequested, this, [this, i] {
      Json rows = rows_;
      rows.erase(rows.begin() + i);
      emitRows(rows);
    });
    auto move = [this, i](int target) {
      if (target < 0 || target >= static_cast<int>(rows_.size())) return;
      Json rows = rows_;
      Json row = rows[i];
      rows.erase(rows.begin() + i);
      rows.insert(rows.begin() + target, row);
      emitRows(rows);
    };
    connect(tile, &PriceRowTile::moveUpRequested, this, [move, i] { move(i - 1); });
    connect(tile, &PriceRowTile::moveDownRequested, this, [move, i] { move(i + 1); });
  }
  for (auto it = tilesById_.begin(); it != tilesById_.end(); ++it)
    if (it.value() && !order.contains(it.value().data())) it.value()->deleteLater();
  while (rowsBox_->count()) rowsBox_->takeAt(0);
  for (PriceRowTile* t : order) rowsBox_->addWidget(t);
  tilesById_ = keep;
  order_ = order;
}

PriceRowTile::PriceRowTile(QWidget* parent) : QFrame(parent) {
  ui::setRole(this, "pricerow");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 6, 6, 6);
  auto* left = new QVBoxLayout;
  auto* remove = smallButton(QStringLiteral("✕"), QStringLiteral("Remove"), this);
  ui::setState(remove, "danger", true);
  connect(remove, &QToolButton::clicked, this, &PriceRowTile::removeRequested);
  left->addWidget(remove, 0, Qt::AlignHCenter);
  chip_ = new QLabel(this);
  ui::setRole(chip_, "chip");
  chip_->setAlignment(Qt::AlignCenter);
  left->addWidget(chip_, 0, Qt::AlignHCenter);
  row->addLayout(left);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  size_ = new QLineEdit(this);
  size_->setPlaceholderText(QStringLiteral("Size"));
  price_ = new QLineEdit(this);
  price_->setPlaceholderText(QStringLiteral("0.00"));
  price_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Filtered like the unit price: anything else would be kept as typed yet read as 0.00.
  price_->setValidator(new TwoDecimalValidator(price_));
  lan2_ = new QLineEdit(this);
  lan2_->setPlaceholderText(QStringLiteral("2nd Lan"));
  prefix_ = new QCheckBox(QStringLiteral("Prefix"), this);
  grid->addWidget(size_, 0, 0);
  grid->addWidget(price_, 0, 1);
  grid->addWidget(lan2_, 1, 0);
  grid->addWidget(prefix_, 1, 1);
  row->addLayout(grid, 1);
  auto* right = new QVBoxLayout;
  up_ = smallButton(QStringLiteral("↑"), QStringLiteral("Up"), this);
  down_ = smallButton(QStringLiteral("↓"), QStringLiteral("Down"), this);
  connect(up_, &QToolButton::clicked, this, &PriceRowTile::moveUpRequested);
  connect(down_, &QToolButton::clicked, this, &PriceRowTile::moveDownRequested);
  right->addWidget(up_);
  right->addWidget(down_);
  row->addLayout(right);

  auto edit = [this](const char* key, Json value) {
    Json r = row_;
    r[key] = std::move(value);
    emit changed(r);
  };
  connect(size_, &QLineEdit::textEdited, this, [edit](const QString& t) { edit("size", t.toStdString()); });
  connect(price_, &QLineEdit::textEdited, this, [edit](const QString& t) { edit("price", price_rows::readPrice(t)); });
  connect(lan2_, &QLineEdit::textEdited, this, [edit](const QString& t) { edit("lan2", t.toStdString()); });
  connect(prefix_, &QCheckBox::clicked, this, [edit](bool on) { edit("prefix", on); });
}

void PriceRowTile::setRow(int index, int length, const Json& row, bool dirty) {
  const QString id = text(row, "id");
  row_ = row;
  if (first_ || id != uid_) {
    size_->setText(text(row, "size"));
    price_->setText(price_rows::numToText(row.contains("price") ? row["price"] : Json()));
    lan2_->setText(text(row, "lan2"));
    first_ = false;
  }
  uid_ = id;
  {
    const QSignalBlocker block(prefix_);
    prefix_->setChecked(row.value("prefix", true));
  }
  const QString sizeText = text(row, "size").trimmed();
  chip_->setText(sizeText.isEmpty() ? QStringLiteral("M") : sizeText);
  // A hidden arrow keeps its space so the rows line up.
  auto keep = [](QWidget* w, bool shown) {
    QSizePolicy sp = w->sizePolicy();
    sp.setRetainSizeWhenHidden(true);
    w->setSizePolicy(sp);
    w->setVisible(shown);
  };
  keep(up_, index >= 1);
  keep(down_, index < length - 1);
  ui::setState(this, "dirty", dirty);
}

}  // namespace kestrio
