/*
 * Edits colours as hex text, with a row that pairs a text field with a swatch button, and a dialog
 * that the button opens. In the dialog each choice goes through apply(), which sets the current
 * colour and has refresh() redraw the preview, slider and swatch marks from it. Updates made by
 * the code must not come back as user input: the text fields listen to textEdited, which setText()
 * does not emit, and the slider's signals are blocked while it is set. Recent colours are read
 * when the dialog is built and written when a colour is confirmed.
 */
#include "app/widgets/pickers/color_row.h"

#include <qcoro/qcorosignal.h>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

#include "app/platform/preferences.h"
#include "app/widgets/color_hex.h"
#include "app/widgets/ui_style.h"
#include "kestrio/json.h"

namespace kestrio {
namespace {

const QString kRecentKey = QStringLiteral("recent_colors_hex");

QString swatchStyle(const QColor& c) { return QStringLiteral("background: %1;").arg(ui::css(c)); }

QPushButton* swatch(const QColor& c, QWidget* parent) {
  auto* b = new QPushButton(parent);
  ui::setRole(b, "swatch");
  b->setFixedSize(28, 28);
  b->setStyleSheet(swatchStyle(c));
  const QString name = color_hex::hex(c.rgba());
  b->setAccessibleName(QStringLiteral("Color ") + name);
  // refresh() reads this value back to find the swatches that match the current colour.
  b->setProperty("argb", static_cast<uint>(c.rgba()));
  return b;
}

QLabel* sectionLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  ui::setRole(l, "caption");
  return l;
}

}  // namespace

RecentColorStore preferencesRecentColors() {
  RecentColorStore store;
  // The preferences hold texts; the list is kept as one JSON array text.
  store.load = []() -> std::optional<QStringList> {
    const auto text = preferences().getString(kRecentKey);
    // With no text the answer is an empty list, not none, which RecentColorStore keeps for a
    // failed store.
    if (!text) return QStringList{};
    // Exceptions are turned off: broken text parses to a discarded value, which is not an array,
    // so the list comes out empty. Entries that are not strings are skipped.
    const Json list = Json::parse(text->toStdString(), nullptr, false);
    QStringList out;
    if (list.is_array())
      for (const Json& e : list)
        if (e.is_string()) out << QString::fromStdString(e.get<std::string>());
    return out;
  };
  store.save = [](const QStringList& list) {
    Json arr = Json::array();
    for (const QString& s : list) arr.push_back(s.toStdString());
    return preferences().setString(kRecentKey, QString::fromStdString(arr.dump()));
  };
  return store;
}

SystemColorPickerButton::SystemColorPickerButton(QColor color, RecentColorStore store, QWidget* parent)
    : QPushButton(parent), store_(std::move(store)) {
  ui::setRole(this, "swatch");
  setFixedSize(32, 32);
  setToolTip(QStringLiteral("Pick color"));
  setColor(color);
  connect(this, &QPushButton::clicked, this, [this] {
    // The button is passed as a parameter because parameters are kept in the coroutine's frame. A
    // capture would live in this temporary lambda, which is gone once the coroutine first waits.
    [](QPointer<SystemColorPickerButton> self) -> QCoro::Task<> {
      const auto c = co_await pickSystemColor(self, self->color_, self->store_);
      // The button may be destroyed while the dialog is open. Its own colour stays as it was until
      // setColor() is called.
      if (self && c) emit self->picked(*c);
    }(this);
  });
}

void SystemColorPickerButton::setColor(QColor color) {
  color_ = color;
  setStyleSheet(swatchStyle(color));
}

ColorRow::ColorRow(const QString& label, const QString& value, bool dirty, RecentColorStore store, QWidget* parent)
    : FieldRow(label, new QWidget, dirty, 110, {}, parent) {
  auto* line = new QHBoxLayout(control());
  line->setContentsMargins(0, 0, 0, 0);
  edit_ = new QLineEdit(control());
  edit_->setPlaceholderText(QStringLiteral("#RRGGBB or #AARRGGBB"));
  edit_->setText(value);
  line->addWidget(edit_, 1);
  const auto initial = color_hex::tryParseHex(value);
  // A text that is no colour starts the swatch and the picker at black.
  button_ = new SystemColorPickerButton(initial ? QColor::fromRgba(*initial) : QColor(Qt::black), std::move(store),
                                        control());
  line->addWidget(button_);
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
    // Only a text that parses is passed on, in the form hex() gives it; a half-typed one stays in
    // the field and emits nothing.
    if (auto c = color_hex::tryParseHex(t)) emit changed(color_hex::hex(*c));
  });
  connect(button_, &SystemColorPickerButton::picked, this, [this](QColor c) {
    const QString h = color_hex::hex(c.rgba());
    edit_->setText(h);
    // setText() does not trigger the handler above, so the change is announced here, and just
    // once.
    emit changed(h);
  });
}

void ColorRow::setValue(const QString& value) {
  // Only the swatch follows the draft, since rewriting the field would disturb the cursor during
  // typing.
  const auto c = color_hex::tryParseHex(value);
  button_->setColor(c ? QColor::fromRgba(*c) : QColor(Qt::black));
}

SystemColorPickerDialog::SystemColorPickerDialog(QColor initial, RecentColorStore store, QWidget* parent)
    : QDialog(parent), cur_(initial), store_(std::move(store)) {
  setWindowTitle(QStringLiteral("Pick color"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 16, 20, 14);
  col->setSpacing(10);
  auto* title = new QLabel(QStringLiteral("Pick color"), this);
  ui::setRole(title, "title");
  col->addWidget(title);
  auto* top = new QHBoxLayout;
  preview_ = new QLabel(this);
  preview_->setFixedSize(48, 48);
  top->addWidget(preview_);
  auto* hexBox = new QVBoxLayout;
  hexBox->addWidget(sectionLabel(QStringLiteral("Hex (#AARRGGBB or #RRGGBB)"), this));
  hex_ = new QLineEdit(this);
  connect(hex_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (auto c = color_hex::tryParseHex(t)) apply(QColor::fromRgba(*c));
  });
  hexBox->addWidget(hex_);
  top->addLayout(hexBox, 1);
  col->addLayout(top);

  auto* op = new QHBoxLayout;
  op->addWidget(new QLabel(QStringLiteral("Opacity"), this));
  opacity_ = new QSlider(Qt::Horizontal, this);
  opacity_->setRange(0, 255);
  connect(opacity_, &QSlider::valueChanged, this, [this](int v) {
    if (v == cur_.alpha()) return;
    QColor c = cur_;
    c.setAlpha(v);
    // Only the alpha is replaced; red, green and blue stay as they were.
    apply(c);
  });
  op->addWidget(opacity_, 1);
  opacityText_ = new QLabel(this);
  opacityText_->setMinimumWidth(76);
  op->addWidget(opacityText_);
  col->addLayout(op);

  recentBox_ = new QWidget(this);
  auto* rb = new QVBoxLayout(recentBox_);
  rb->setContentsMargins(0, 0, 0, 0);
  rb->addWidget(sectionLabel(QStringLiteral("Recent"), recentBox_));
  auto* recentHost = new QWidget(recentBox_);
  recentRow_ = new QHBoxLayout(recentHost);
  recentRow_->setContentsMargins(0, 0, 0, 0);
  recentRow_->setSpacing(6);
  recentRow_->addStretch();
  rb->addWidget(recentHost);
  // Stays hidden, heading included, unless the store yields at least one readable colour.
  recentBox_->hide();
  col->addWidget(recentBox_);
  if (store_.load)
    if (const auto stored = store_.load()) {
      const auto recent = color_hex::readRecent(*stored);
      for (auto argb : recent) {
        auto* s = swatch(QColor::fromRgba(argb), recentHost);
        connect(s, &QPushButton::clicked, this, [this, argb] { apply(QColor::fromRgba(argb)); });
        // Inserts before the closing stretch, which keeps the swatches at the left in their stored
        // order: with two swatches and the stretch the count is 3, so the next goes to index 2.
        recentRow_->insertWidget(recentRow_->count() - 1, s);
        swatches_ << s;
      }
      recentBox_->setVisible(!recent.empty());
    }

  const ui::Palette& p = ui::paletteOf(parent);
  col->addWidget(sectionLabel(QStringLiteral("System"), this));
  col->addWidget(swatchRow({p.primary, p.secondary, p.tertiary, p.error, p.surface, p.onSurface, p.outline}, 11));
  col->addWidget(sectionLabel(QStringLiteral("Colors"), this));
  QList<QColor> fixed;
  for (auto argb : color_hex::fixedPalette()) fixed << QColor::fromRgba(argb);
  col->addWidget(swatchRow(fixed, 11));

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  ui::setRole(cancel, "text");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* use = new QPushButton(QStringLiteral("Use color"), this);
  ui::setRole(use, "filled");
  connect(use, &QPushButton::clicked, this, &SystemColorPickerDialog::useColor);
  actions->addWidget(cancel);
  actions->addWidget(use);
  col->addLayout(actions);
  // Comes last because apply() reaches the preview, hex field, slider, opacity text and swatches,
  // which must all exist by now.
  apply(initial);
}

QWidget* SystemColorPickerDialog::swatchRow(const QList<QColor>& colours, int perRow) {
  auto* host = new QWidget(this);
  auto* grid = new QGridLayout(host);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(6);
  for (int i = 0; i < colours.size(); ++i) {
    auto* s = swatch(colours[i], host);
    const QColor c = colours[i];
    connect(s, &QPushButton::clicked, this, [this, c] { apply(c); });
    // Fills row by row: with 11 per row, index 12 lands in row 1, column 1.
    grid->addWidget(s, i / perRow, i % perRow);
    swatches_ << s;
  }
  // The column after the last swatch takes the spare width, so the swatches stay together at the
  // left.
  grid->setColumnStretch(perRow, 1);
  return host;
}

void SystemColorPickerDialog::apply(QColor c) {
  cur_ = c;
  const QString h = color_hex::hex(c.rgba());
  // Setting an equal text again would move the cursor to the end while the user edits in the
  // middle.
  if (hex_->text() != h) hex_->setText(h);
  refresh();
}

void SystemColorPickerDialog::refresh() {
  preview_->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px;")
                              .arg(ui::css(cur_), ui::css(ui::paletteOf(this).outline)));
  {
    // The slider is only shown the new alpha here; its signal would otherwise lead back into the
    // handler for the user's own moves.
    const QSignalBlocker block(opacity_);
    opacity_->setValue(cur_.alpha());
  }
  // An alpha of 128 reads "0.50  50%": 128 / 255 is about 0.502, rounded once to two decimals and
  // once to a whole percent.
  opacityText_->setText(QStringLiteral("%1  %2%")
                            .arg(QString::number(cur_.alpha() / 255.0, 'f', 2))
                            .arg(qRound(cur_.alpha() / 255.0 * 100)));
  // Alpha counts in the comparison, so a palette swatch loses its mark when the opacity moves. A
  // colour that is both recent and in a palette is marked in both places.
  for (QPushButton* s : swatches_) ui::setState(s, "selected", s->property("argb").toUInt() == cur_.rgba());
}

void SystemColorPickerDialog::useColor() {
  // The colour is returned only once it is recorded; a failing store keeps the dialog open.
  if (store_.load && store_.save) {
    // Reads the list anew instead of using the one from construction, so colours recorded since
    // then are taken into account.
    const auto stored = store_.load();
    if (!store_.save(color_hex::pushRecent(stored.value_or(QStringList{}), cur_.rgba()))) return;
  }
  accept();
}

QCoro::Task<std::optional<QColor>> pickSystemColor(QWidget* host, QColor initial, RecentColorStore store) {
  // The dialog is a child of the host and is deleted with it, so the pointer is checked again
  // after the wait.
  QPointer<SystemColorPickerDialog> dialog = new SystemColorPickerDialog(initial, std::move(store), host);
  // Deleted only once its answer is read: the waiting resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  dialog->open();
  const int result = co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return std::nullopt;
  // The colour is read before the dialog is released, and the result is tested after that, so a
  // cancelled dialog is released as well.
  const QColor picked = dialog->current();
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return std::nullopt;
  co_return picked;
}

}  // namespace kestrio
