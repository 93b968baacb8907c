#pragma once
// Header text as the wire needs it: the charset set-up chosen from the system language, encoded words
// (Q or B, at most 75 characters each) and the header form of address items and lists.
#include <string>
#include <string_view>

#include "platform/Locale.h"

class TIdEMailAddressItem;
class TIdEMailAddressList;

enum class TTransfer { bit7, bit8, iso2022jp };

// The display-name specials: the double quote and ( ) , . : ; < > @ [ \ ].
inline constexpr std::string_view kAddressSpecials = "\"(),.:;<>@[\\]";

// The settings for the system's locale; the label is the IANA name of the code page the bytes are in,
// "ISO-8859-1" for a Windows-1252 system, and the East Asian labels for Chinese, Japanese and Korean.
void InitializeCharSet(TTransfer& VTransferHeader, char& VHeaderEncoding, std::string& VCharSet,
                       const platform::LocaleInfo& locale);
void InitializeCharSet(TTransfer& VTransferHeader, char& VHeaderEncoding, std::string& VCharSet);

std::string EncodeHeaderText(std::string_view Text, std::string_view Specials, char VHeaderEncoding,
                             TTransfer VTransferHeader, std::string_view VCharSet);

std::string AddressHeaderForm(const TIdEMailAddressItem& Item, char VHeaderEncoding, TTransfer VTransferHeader,
                              std::string_view VCharSet);

// The items' forms joined by ", "; empty for an empty list.
std::string ListHeaderForm(const TIdEMailAddressList& List, char VHeaderEncoding, TTransfer VTransferHeader,
                           std::string_view VCharSet);
