#pragma once

#include <QPointer>
#include <QWidget>

// How tall a sheet's content is: a fixed height, a height that follows another widget (the content of a
// drag sheet keeps the height of its tallest state while the sheet moves, so it is uncovered rather than
// squeezed), or whatever room the sheet has below the content inset.
class SheetContentSize {
 public:
  enum class Kind { constant, full, fitting };

  static SheetContentSize constant(double height) { return SheetContentSize(Kind::constant, height); }
  // multiplier × the reference's height + constant, followed as the reference changes size.
  static SheetContentSize full(QWidget* reference, double multiplier, double constant) {
    SheetContentSize size(Kind::full, constant);
    size._reference = reference;
    size._multiplier = multiplier;
    return size;
  }
  static SheetContentSize fitting() { return SheetContentSize(Kind::fitting, 0); }

  Kind kind() const { return _kind; }
  QWidget* reference() const { return _reference; }

  // The content's height where the sheet leaves it `room` below the inset. A full size whose reference is
  // gone fits the room instead.
  int height(int room) const {
    switch (_kind) {
      case Kind::constant: return qRound(_constant);
      case Kind::full:
        if (_reference) return qMax(0, qRound(_multiplier * _reference->height() + _constant));
        return room;
      case Kind::fitting: return room;
    }
    return room;
  }

 private:
  SheetContentSize(Kind kind, double constant) : _kind(kind), _constant(constant) {}

  Kind _kind;
  double _constant;
  double _multiplier = 0;
  QPointer<QWidget> _reference;
};
