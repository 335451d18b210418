#pragma once

// Hears from a text row of the tag table when a typed web address was refused.
class TextFieldTableViewCellDelegate {
 public:
  virtual ~TextFieldTableViewCellDelegate() = default;
  virtual void invalidUrlEntered() = 0;
};
