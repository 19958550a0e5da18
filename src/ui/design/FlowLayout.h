#pragma once

#include <QLayout>
#include <QList>

namespace vantrel::ui {

// Places its widgets left to right at their size hints and wraps them into rows, as chips wrap
// in a paragraph (see FlowArrangement for the rules). Its height follows its width.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> items_;
    double spacing_;
};

}  // namespace vantrel::ui
