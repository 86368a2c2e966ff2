// An item delegate that takes an edited label only when a check accepts the
// new text; a refused text leaves the old label in place.
#pragma once

#include <QStyledItemDelegate>
#include <functional>

namespace trackwise::browser {

class CheckedLabelDelegate : public QStyledItemDelegate {
 public:
  using Check = std::function<bool(const QModelIndex& index, const QString& text)>;
  CheckedLabelDelegate(QObject* parent, Check accept) : QStyledItemDelegate(parent), accept_(std::move(accept)) {}

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    const QString text = editor->property("text").toString();
    if (text == index.data().toString() || accept_(index, text)) QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  Check accept_;
};

}  // namespace trackwise::browser
