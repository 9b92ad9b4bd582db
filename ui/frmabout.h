#pragma once

#include <QDialog>

class QFrame;
class QLabel;

namespace tessaly {

// The about box: the product's picture, name, version, what it does and where to find it.
// It has no commands; its own close control closes it.
class frmabout final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmabout)

public:
    explicit frmabout(QWidget* parent = nullptr);

private:
    QFrame* Picture1 = nullptr;
    QLabel* Image2 = nullptr;
    QFrame* Line1 = nullptr;
    QFrame* Line2 = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblCredit = nullptr;
};

} // namespace tessaly
