/*
 * Supplies only the table and the fill; the inherited grouping turns "M" into "TQ==".
 */
#include "coding/IdCoderMIME.h"

TIdEncoderMIME::TIdEncoderMIME(TIdBaseComponent* owner) : TIdEncoder3to4(owner) {
    CodingTable = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    FillChar = '=';
}
