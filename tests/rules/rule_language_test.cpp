// The rule language's semantics as a table of small programs and what they show.
#include <gtest/gtest.h>

#include "base/clock.h"
#include "rule_test_support.h"

namespace vx::rules::testing {
namespace {

// One table row: the name used as the test suffix, a whole program, and its SHOWMESSAGE texts
// joined by '|'; an empty expected string means nothing is shown.
struct LangCase {
  const char* name;
  const char* source;
  const char* expected;  // SHOWMESSAGE texts joined by '|'
};

// Prints just the case name in gtest's output.
void PrintTo(const LangCase& c, std::ostream* os) { *os << c.name; }

class LanguageTest : public ::testing::TestWithParam<LangCase> {};

// RunText with only a source compiles and runs it with no register row; a compile or run failure
// ends the case and prints its message before any comparison.
TEST_P(LanguageTest, ShowsExpected) {
  const LangCase& c = GetParam();
  const Outcome o = RunText(QString::fromUtf8(c.source));
  ASSERT_FALSE(o.compileFailed) << qPrintable(o.compileError);
  ASSERT_FALSE(o.runFailed) << qPrintable(o.runError.ToString());
  EXPECT_EQ(o.shown.join('|').toStdString(), c.expected);
}

// P wraps one expression in a program that shows it: P("'a'") becomes begin SHOWMESSAGE('a'); end.
// by literal concatenation, so the argument must be a string literal.
#define P(x) "begin SHOWMESSAGE(" x "); end."

// Loop bounds are read once, before the counter is set: in for_bounds_before_counter, for i := 1
// to i runs 5 times because i was 5, then for i := i + 2 downto i with i = 3 runs 5 down to 3,
// three more, giving 8. for_byte_to_255_ends shows a Byte counter reaching 255 still ends after
// 256 passes. In repeat, continue jumps to the until test, so odd i skip the append and 2, 4, 6
// remain; in break_continue 3 is skipped and 6 breaks, giving 1245.
const LangCase kStatements[] = {
    {"if_else", "var i: Integer; begin i := 5; if i > 3 then SHOWMESSAGE('big') else SHOWMESSAGE('small'); "
                "if i > 9 then SHOWMESSAGE('x') else SHOWMESSAGE('y') end.", "big|y"},
    {"dangling_else", "begin if true then if false then SHOWMESSAGE('a') else SHOWMESSAGE('b'); end.", "b"},
    {"for_to", "var i: Integer; s: string; begin for i := 1 to 5 do s := s + IntToStr(i); SHOWMESSAGE(s) end.", "12345"},
    {"for_downto", "var i: Integer; s: string; begin for i := 3 downto 1 do s := s + IntToStr(i); SHOWMESSAGE(s) end.", "321"},
    {"for_empty_range", "var i, n: Integer; begin n := 0; for i := 5 to 1 do n := n + 1; SHOWMESSAGE(IntToStr(n)) end.", "0"},
    {"for_byte_to_255_ends", "var b: Byte; n: Integer; begin for b := 0 to 255 do n := n + 1; SHOWMESSAGE(IntToStr(n)) end.", "256"},
    {"for_bounds_evaluated_once", "var i, n, hi: Integer; begin hi := 3; for i := 1 to hi do begin hi := 10; n := n + 1 end; "
                                  "SHOWMESSAGE(IntToStr(n)) end.", "3"},
    {"for_char", "var c: Char; s: string; begin for c := 'a' to 'e' do s := s + c; SHOWMESSAGE(s) end.", "abcde"},
    {"for_bounds_before_counter", "var i, n: Integer; begin i := 5; for i := 1 to i do n := n + 1; SHOWMESSAGE(IntToStr(n)); "
                                  "i := 3; for i := i + 2 downto i do n := n + 1; SHOWMESSAGE(IntToStr(n)) end.", "5|8"},
    {"while_loop", "var i: Integer; begin i := 0; while i < 10 do i := i + 3; SHOWMESSAGE(IntToStr(i)) end.", "12"},
    {"repeat_until", "var i: Integer; begin i := 0; repeat i := i + 1 until i >= 4; SHOWMESSAGE(IntToStr(i)) end.", "4"},
    {"break_continue", "var i: Integer; s: string; begin for i := 1 to 10 do begin if i = 3 then continue; "
                       "if i = 6 then break; s := s + IntToStr(i) end; SHOWMESSAGE(s) end.", "1245"},
    {"continue_in_repeat", "var i: Integer; s: string; begin i := 0; repeat i := i + 1; if Odd(i) then continue; "
                           "s := s + IntToStr(i) until i >= 6; SHOWMESSAGE(s) end.", "246"},
    {"case_else", "var i: Integer; begin for i := 0 to 6 do case i of 1: SHOWMESSAGE('one'); 2, 3: SHOWMESSAGE('two-three'); "
                  "4..5: SHOWMESSAGE('four-five') else SHOWMESSAGE('other') end; end.",
     "other|one|two-three|two-three|four-five|four-five|other"},
    {"case_char", "var c: Char; begin c := 'x'; case c of 'a'..'m': SHOWMESSAGE('low'); 'n'..'z': SHOWMESSAGE('high'); end; end.", "high"},
    {"exit_main", "begin SHOWMESSAGE('a'); exit; SHOWMESSAGE('b') end.", "a"},
    {"procedure_var_param", "procedure Twice(var x: Integer); begin x := x * 2 end; var n: Integer; "
                            "begin n := 21; Twice(n); SHOWMESSAGE(IntToStr(n)) end.", "42"},
    {"value_param_is_copy", "procedure P(x: Integer); begin x := 99 end; var n: Integer; begin n := 1; P(n); "
                            "SHOWMESSAGE(IntToStr(n)) end.", "1"},
    {"function_result", "function Sq(x: Integer): Integer; begin Result := x * x end; begin SHOWMESSAGE(IntToStr(Sq(7))) end.", "49"},
    {"function_name_result", "function Three: Integer; begin Three := 3 end; begin SHOWMESSAGE(IntToStr(Three)) end.", "3"},
    {"recursion", "function Fact(n: Integer): Int64; begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1) end; "
                  "begin SHOWMESSAGE(IntToStr(Fact(20))) end.", "2432902008176640000"},
    {"forward_mutual_recursion", "function IsOdd(n: Integer): Boolean; forward; function IsEven(n: Integer): Boolean; "
                                 "begin if n = 0 then Result := true else Result := IsOdd(n - 1) end; "
                                 "function IsOdd(n: Integer): Boolean; begin if n = 0 then Result := false else Result := IsEven(n - 1) end; "
                                 "begin if IsEven(10) then SHOWMESSAGE('even') end.", "even"},
    {"exit_with_value", "function F(x: Integer): Integer; begin if x > 0 then Exit(1); Result := -1 end; "
                        "begin SHOWMESSAGE(IntToStr(F(5)) + IntToStr(F(-5))) end.", "1-1"},
    {"globals_from_routine", "var g: Integer; procedure Bump; begin g := g + 1 end; begin Bump; Bump; SHOWMESSAGE(IntToStr(g)) end.", "2"},
    {"local_shadows_global", "var x: Integer; procedure P; var x: Integer; begin x := 5 end; begin x := 1; P; "
                             "SHOWMESSAGE(IntToStr(x)) end.", "1"},
    {"static_array", "var a: array[1..4] of Byte; i, s: Integer; begin for i := 1 to 4 do a[i] := i * 100; "
                     "for i := 1 to 4 do s := s + a[i]; SHOWMESSAGE(IntToStr(s)) end.", "488"},
    {"open_array_param", "function Sum(const v: array of Byte): Integer; var i: Integer; begin Result := 0; "
                         "for i := 0 to High(v) do Result := Result + v[i] end; var a: array[0..2] of Byte; "
                         "begin a[0] := 1; a[1] := 2; a[2] := 3; SHOWMESSAGE(IntToStr(Sum(a)) + ' ' + IntToStr(Sum([10, 20]))) end.",
     "6 30"},
    {"var_open_array", "procedure Fill(var v: array of Word); var i: Integer; begin for i := 0 to Length(v) - 1 do v[i] := i + 7 end; "
                       "var a: array[0..1] of Word; begin Fill(a); SHOWMESSAGE(IntToStr(a[0] + a[1])) end.", "15"},
    {"array_assignment_copies", "var a, b: array[0..1] of Integer; begin a[0] := 1; b := a; b[0] := 2; "
                                "SHOWMESSAGE(IntToStr(a[0]) + IntToStr(b[0])) end.", "12"},
    {"comments", "begin { brace } (* paren *) // line\n SHOWMESSAGE('ok') end.", "ok"},
    {"case_insensitive", "VAR X: INTEGER; BEGIN x := 1; ShowMessage(inttostr(X)) END.", "1"},
    {"const_section", "const N = 10; Greeting = 'hi'; Half = N div 2; begin SHOWMESSAGE(Greeting + IntToStr(Half)) end.", "hi5"},
    {"type_alias", "type TBuf = array[0..1] of Byte; var b: TBuf; begin b[1] := 9; SHOWMESSAGE(IntToStr(b[1])) end.", "9"},
    {"in_set", "var c: Char; begin c := 'k'; if c in ['a'..'m', 'z'] then SHOWMESSAGE('yes'); if 5 in [1, 2] then SHOWMESSAGE('no') end.", "yes"},
    {"short_circuit", "function Boom: Boolean; begin SHOWMESSAGE('evaluated'); Result := true end; "
                      "begin if false and Boom then ; if true or Boom then SHOWMESSAGE('done') end.", "done"},
    {"string_index", "var s: string; begin s := 'abc'; s[2] := 'X'; SHOWMESSAGE(s + s[3]) end.", "aXcc"},
    {"typed_constants", "const Limit: Integer = 700; Names: array[1..3] of string = ('lo', 'mid', 'hi'); Scale: Double = 0.5; "
                        "begin SHOWMESSAGE(IntToStr(Limit + 1) + Names[3] + FloatToStr(Scale)) end.", "701hi0.5"},
    {"typed_constant_keeps_value_between_calls", "procedure Count; const n: Integer = 0; begin n := n + 1; SHOWMESSAGE(IntToStr(n)) end; "
                                                 "begin Count; Count; Count end.", "1|2|3"},
    {"initialised_variables", "var x: Integer = 5; s: string = 'hi'; w: array[0..1] of Word = (7, 8); "
                              "procedure P; var k: Integer = 10; begin k := k + 1; SHOWMESSAGE(IntToStr(k)) end; "
                              "begin P; P; SHOWMESSAGE(s + IntToStr(x + w[1])) end.", "11|11|hi13"},
    {"dynamic_arrays", "var a: array of Integer; i, s: Integer; begin SetLength(a, 4); for i := Low(a) to High(a) do a[i] := i * i; "
                       "for i := 0 to Length(a) - 1 do s := s + a[i]; SetLength(a, 2); SetLength(a, 3); "
                       "SHOWMESSAGE(IntToStr(s) + ' ' + IntToStr(Length(a)) + ' ' + IntToStr(a[1]) + ' ' + IntToStr(a[2])) end.", "14 3 1 0"},
    {"dynamic_array_as_open_array", "type TList = array of Byte; function Sum(const v: array of Byte): Integer; var i: Integer; "
                                    "begin Result := 0; for i := 0 to High(v) do Result := Result + v[i] end; "
                                    "procedure Grow(var l: TList); begin SetLength(l, Length(l) + 1); l[High(l)] := Length(l) end; "
                                    "var l: TList; begin Grow(l); Grow(l); Grow(l); l := [9, 8]; Grow(l); SHOWMESSAGE(IntToStr(Sum(l))) end.", "20"},
    {"set_length_of_string", "var s: string; begin s := 'abcdef'; SetLength(s, 3); SHOWMESSAGE(s + IntToStr(Length(s))) end.", "abc3"},
};

// Integer division truncates toward zero and mod takes the dividend's sign: -7 div 2 = -3, -7 mod
// 2 = -1, 7 mod -2 = 1. Constants are worked in 64 bits, so 2147483647 + 1 is 2147483648. Storing
// keeps the target's low bits: 250 + 10 in a Byte is 260 - 256 = 4, 40000 in a SmallInt is 40000 -
// 65536 = -25536, and $100000005 in a Longint is 5. In bit_ops, (12 and 10) = 8, (12 or 3) * 100 =
// 1500 and (6 xor 3) * 10000 = 50000, total 51508.
const LangCase kLiteralsAndArithmetic[] = {
    {"string_quote_and_codes", P("'it''s'#65#$42"), "it'sAB"},
    {"hex_literal", P("IntToStr($FF + $10)"), "271"},
    {"real_literal", P("FloatToStr(1.5e3 + 0.25)"), "1500.25"},
    {"div_mod_signs", P("IntToStr(-7 div 2) + ' ' + IntToStr(-7 mod 2) + ' ' + IntToStr(7 div -2) + ' ' + IntToStr(7 mod -2)"),
     "-3 -1 -3 1"},
    {"int64_arithmetic", P("IntToStr(2147483647 + 1)"), "2147483648"},
    {"int64_wraps", "var x: Int64; begin x := $7FFFFFFFFFFFFFFF; x := x + 1; SHOWMESSAGE(IntToStr(x)) end.", "-9223372036854775808"},
    {"byte_wraps", "var b: Byte; begin b := 250; b := b + 10; SHOWMESSAGE(IntToStr(b)) end.", "4"},
    {"word_wraps", "var w: Word; begin w := 0; w := w - 1; SHOWMESSAGE(IntToStr(w)) end.", "65535"},
    {"shortint_wraps", "var s: ShortInt; begin s := 127; s := s + 1; SHOWMESSAGE(IntToStr(s)) end.", "-128"},
    {"smallint_keeps_low_bits", "var s: SmallInt; i: Integer; begin i := 40000; s := i; SHOWMESSAGE(IntToStr(s)) end.", "-25536"},
    {"cardinal_keeps_low_bits", "var c: Cardinal; begin c := -1; SHOWMESSAGE(IntToStr(c)) end.", "4294967295"},
    {"longint_keeps_low_bits", "var l: Longint; x: Int64; begin x := $100000005; l := x; SHOWMESSAGE(IntToStr(l)) end.", "5"},
    {"qword_mixed_with_signed", "var q: QWord; i: Int64; begin q := 5; if -1 < q then SHOWMESSAGE('less'); i := -1; if i < q then SHOWMESSAGE('less'); "
                                "q := 2; SHOWMESSAGE(IntToStr(-7 div q)); q := 100; SHOWMESSAGE(IntToStr(q div -3) + ' ' + IntToStr(q mod -3)) end.",
     "less|less|-3|-33 1"},
    {"qword_with_unsigned_stays_unsigned", "var q: QWord; c: Cardinal; begin q := 0; q := q - 1; c := 1; "
                                           "SHOWMESSAGE(IntToStr(q div 2) + ' ' + IntToStr(q + c) + ' ' + IntToStr(q shr 60)); if q > c then SHOWMESSAGE('above') end.",
     "9223372036854775807 0 15|above"},
    {"qword_unsigned", "var q: QWord; begin q := 0; q := q - 1; SHOWMESSAGE(IntToStr(q)); if q > 0 then SHOWMESSAGE('pos') end.",
     "18446744073709551615|pos"},
    {"inc_dec", "var b: Byte; i: Integer; begin b := 255; Inc(b); i := 10; Dec(i, 4); Inc(i, 100); "
                "SHOWMESSAGE(IntToStr(b) + ' ' + IntToStr(i)) end.", "0 106"},
    {"bit_ops", P("IntToStr((12 and 10) + (12 or 3) * 100 + (6 xor 3) * 10000)"), "51508"},
    {"shifts", P("IntToStr(1 shl 10) + ' ' + IntToStr(1024 shr 3)"), "1024 128"},
    {"shifts_of_32_bit_operands", "var i, n: Integer; s: ShortInt; b: Byte; c: Cardinal; q: Int64; begin i := -1; s := -8; b := 255; "
                                  "c := 5; n := 32; q := -8; SHOWMESSAGE(IntToStr(i shr 1) + ' ' + IntToStr(s shr 1) + ' ' + IntToStr(b shl 24) "
                                  "+ ' ' + IntToStr(i shl n) + ' ' + IntToStr(c shl 31) + ' ' + IntToStr(i shl 31) + ' ' + IntToStr(q shr 1) "
                                  "+ ' ' + IntToStr(-1 shr 1) + ' ' + IntToStr(1 shl 40)) end.",
     "2147483647 2147483644 4278190080 -1 2147483648 -2147483648 9223372036854775804 9223372036854775807 1099511627776"},
    {"bitwise_results_keep_32_bits", "var sm: SmallInt; si: ShortInt; b: Byte; i: Integer; w: Word; begin sm := 100; si := -1; b := 255; "
                                     "i := -1; w := 65535; SHOWMESSAGE(IntToStr((sm xor -1) shr 8) + ' ' + IntToStr((si and b) shr 33) + ' ' "
                                     "+ IntToStr((si or 7) shr 15) + ' ' + IntToStr((b or i) shr 1) + ' ' + IntToStr((w and b) shl 24)) end.",
     "16777215 127 131071 9223372036854775807 4278190080"},
    {"not_on_byte", "var b: Byte; begin b := 0; b := not b; SHOWMESSAGE(IntToStr(b)) end.", "255"},
    {"mixed_int_real", P("FloatToStr(1 / 4 + 1)"), "1.25"},
    {"single_precision", "var s: Single; d: Double; begin s := 0.1; d := s; SHOWMESSAGE(FloatToStr(s) + ' ' + FloatToStr(d)) end.",
     "0.1 0.100000001490116"},
    {"precedence", P("IntToStr(2 + 3 * 4 - 10 div 3)"), "11"},
    {"real_compare", "var d: Double; begin d := 2.5; if (d > 2) and (d < 3) then SHOWMESSAGE('in') end.", "in"},
    {"string_compare", "begin if ('abc' < 'abd') and ('b' > 'a') and ('x' = 'x') then SHOWMESSAGE('ok') end.", "ok"},
    {"boolean_ops", "var b: Boolean; begin b := not (true xor true); if b then SHOWMESSAGE('t') end.", "t"},
};

const LangCase kLibrary[] = {
    {"int_to_hex", P("IntToHex(255, 4) + ' ' + IntToHex(-1, 2)"), "00FF FFFFFFFF"},
    {"str_to_int", P("IntToStr(StrToInt(' -42') + StrToInt('$10') + StrToIntDef('x', 7))"), "-19"},
    {"str_to_float", P("FloatToStr(StrToFloat('2.5') * 2)"), "5"},
    {"float_to_str", P("FloatToStr(0.1) + ' ' + FloatToStr(1e20) + ' ' + FloatToStr(0.0001) + ' ' + FloatToStr(1.5e-7) + ' ' + FloatToStr(-3)"),
     "0.1 1E20 0.0001 1.5E-7 -3"},
    {"length_copy_pos", P("IntToStr(Length('hello')) + Copy('hello', 2, 3) + Copy('abc', 0, 2) + Copy('abc', 3, 99) + IntToStr(Pos('ll', 'hello'))"),
     "5ellabc3"},
    {"delete_insert", "var s: string; begin s := 'abcdef'; Delete(s, 2, 3); Insert('XY', s, 2); Delete(s, 10, 1); SHOWMESSAGE(s) end.",
     "aXYef"},
    {"case_and_trim", P("UpperCase('aBc') + LowerCase('DeF') + '[' + Trim('  x y  ') + ']'"), "ABCdef[x y]"},
    {"abs_round_trunc", P("IntToStr(Abs(-5)) + FloatToStr(Abs(-2.5)) + ' ' + IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + IntToStr(Round(-2.5)) "
                          "+ ' ' + IntToStr(Trunc(-2.7)) + ' ' + FloatToStr(Frac(2.75))"),
     "52.5 24-2 -2 0.75"},
    {"sqrt_sqr_min_max", P("FloatToStr(Sqrt(16)) + IntToStr(Sqr(5)) + IntToStr(Min(3, -2)) + IntToStr(Max(3, 9)) + FloatToStr(Max(1, 2.5))"),
     "425-292.5"},
    {"ord_chr_odd", "begin SHOWMESSAGE(IntToStr(Ord('A')) + Chr(66)); if Odd(3) and not Odd(4) then SHOWMESSAGE('odd') end.", "65B|odd"},
    {"hi_lo", "var w: Word; l: Longint; begin w := $1234; l := $12345678; SHOWMESSAGE(IntToStr(Hi(w)) + ' ' + IntToStr(Lo(w)) + ' ' "
              "+ IntToHex(Hi(l), 4) + IntToHex(Lo(l), 4)) end.", "18 52 12345678"},
    {"hi_lo_of_constants", P("IntToStr(Hi($ABCD)) + ' ' + IntToStr(Lo($ABCD)) + ' ' + IntToStr(Hi($F5)) + ' ' + IntToStr(Lo($F5)) + ' ' "
                             "+ IntToStr(Hi(300)) + ' ' + IntToStr(Hi($12345678))"),
     "171 205 15 5 1 4660"},
    {"rgb_to_color", P("IntToHex(RGBToColor(1, 2, 3), 6)"), "030201"},
    {"colour_constants", P("IntToHex(clRed, 6) + ' ' + IntToHex(clBlue, 6) + ' ' + IntToHex(clDefault, 8) + ' ' + IntToHex(clNone, 8) + ' ' + IntToHex(clHighlight, 8)"),
     "0000FF FF0000 20000000 1FFFFFFF 8000000D"},
    {"format_integers", P("Format('[%d] [%5d] [%-5d] [%.3d] [%u] [%x] [%4x]', [42, 42, 42, 7, 42, 255, 10])"),
     "[42] [   42] [42   ] [007] [42] [FF] [   A]"},
    {"format_negative_bits", P("Format('%u %x', [-1, -1])"), "4294967295 FFFFFFFF"},
    {"format_strings", P("Format('%s-%5s-%-5s-%.2s-%s%%', ['a', 'bc', 'de', 'xyz', 'end'])"), "a-   bc-de   -xy-end%"},
    {"format_reals", P("Format('%f|%.3f|%8.2f|%e|%.3e|%g|%g', [1.5, 2.0, -3.14159, 1000.0, 1234.5, 0.5, 1e20])"),
     "1.50|2.000|   -3.14|1.00000000000000E+003|1.23E+003|0.5|1E20"},
    {"format_index", P("Format('%1:s %0:s', ['a', 'b'])"), "b a"},
    {"format_ties_round_away_from_zero", P("Format('%.0f|%.0f|%.2f|%.1f|%.0f|%.2f|%.2e|%e|%.0f', [2.5, -2.5, 0.125, 0.25, 999.5, -0.001, 9.995, -0.0, 0.5])"),
     "3|-3|0.13|0.3|1000|0.00|1.0E+001|0.00000000000000E+000|1"},
    {"float_to_str_tie", P("FloatToStr(123456789012344.5) + ' ' + FloatToStr(-999999999999999.5)"), "123456789012345 -1E15"},
    {"date_parts", "var t: TDateTime; begin t := 45000.5 + 1/86400*7; SHOWMESSAGE(FormatDateTime('yyyy-mm-dd hh:nn:ss', t) + ' ' "
                   "+ IntToStr(HourOf(t)) + IntToStr(MinuteOf(t)) + IntToStr(SecondOf(t)) + ' ' + IntToStr(DayOfWeek(t)) + ' ' "
                   "+ DateToStr(t) + ' ' + TimeToStr(t)) end.",
     "2023-03-15 12:00:07 1207 4 2023-03-15 12:00:07"},
    {"format_date_time_minutes_after_hour", "var t: TDateTime; begin t := 45000.25 + 1/1440*7; "
                                            "SHOWMESSAGE(FormatDateTime('hh:mm|h:m|hh mm|mm/dd|dd mm', t)) end.",
     "06:07|6:7|06 07|03-15|15 03"},
};

// Routines added to the library, each against what Free Pascal's SysUtils, StrUtils, Math and
// DateUtils give.
const LangCase kLibraryMore[] = {
    {"float_to_str_small_numbers", P("FloatToStr(0.000015) + ' ' + FloatToStr(0.00001) + ' ' + FloatToStr(0.0000015) + ' ' + FloatToStr(-0.000123)"),
     "0.000015 0.00001 1.5E-6 -0.000123"},
    {"format_n_thousands", P("Format('%n|%.0n|%.1n|%n', [1234567.891, -1234.5, 999.95, 12.0])"), "1,234,567.89|-1,235|1,000.0|12.00"},
    {"format_date_time_12_hour", "var t: TDateTime; begin t := 45000 + 13.5 / 24; SHOWMESSAGE(FormatDateTime('h:mm am/pm|hh:nn AM/PM|h:nn a/p', t)); "
                                 "t := 45000 + 5 / 1440; SHOWMESSAGE(FormatDateTime('h:mm am/pm|hh:nn', t) + '|' + FormatDateTime('hh:nn', t)) end.",
     "1:30 pm|01:30 PM|1:30 p|12:05 am|12:05|00:05"},
    {"floor_ceil", P("IntToStr(Floor(-2.5)) + IntToStr(Ceil(-2.5)) + IntToStr(Floor(2.7)) + IntToStr(Ceil(2.1)) + IntToStr(Floor(3))"), "-3-2233"},
    {"power_exp_ln_trig", P("FloatToStr(Power(2, 10)) + ' ' + FloatToStr(Power(2, 0.5)) + ' ' + FloatToStr(Exp(1)) + ' ' + FloatToStr(Ln(Exp(2))) "
                            "+ ' ' + FloatToStr(Sin(0)) + FloatToStr(Cos(0)) + ' ' + FloatToStr(Pi) + ' ' + FloatToStr(Power(-2, 3))"),
     "1024 1.4142135623731 2.71828182845905 2 01 3.14159265358979 -8"},
    {"format_float", P("FormatFloat('0.00', 3.14159) + '|' + FormatFloat('#,##0.00', 1234567.891) + '|' + FormatFloat('0.###', 2.5) + '|' "
                       "+ FormatFloat('000', 7) + '|' + FormatFloat('0.00E+00', 12345) + '|' + FormatFloat('0;(0);zero', -5) + '|' "
                       "+ FormatFloat('0;(0);zero', 0) + '|' + FormatFloat('\"T=\"0.0\" C\"', 21.25)"),
     "3.14|1,234,567.89|2.5|007|1.23E+04|(5)|zero|T=21.3 C"},
    {"float_to_str_f", P("FloatToStrF(1234.5678, ffFixed, 15, 2) + '|' + FloatToStrF(1234.5678, ffNumber, 15, 1) + '|' "
                         "+ FloatToStrF(1234.5678, ffExponent, 4, 2) + '|' + FloatToStrF(1234.5678, ffGeneral, 6, 0)"),
     "1234.57|1,234.6|1.235E+03|1234.57"},
    {"bool_to_str", P("BoolToStr(True) + ' ' + BoolToStr(False) + ' ' + BoolToStr(True, True) + ' ' + BoolToStr(False, 'yes', 'no')"), "-1 0 True no"},
    {"succ_pred", "var c: Char; begin c := 'b'; SHOWMESSAGE(IntToStr(Succ(5)) + Pred(c) + IntToStr(Pred(-3))); "
                  "if Succ(False) then SHOWMESSAGE('true') end.", "6a-4|true"},
    {"trim_left_right", P("'[' + TrimLeft('  a  ') + '][' + TrimRight('  a  ') + ']'"), "[a  ][  a]"},
    {"string_of_char_left_right", P("StringOfChar('-', 5) + LeftStr('abcdef', 3) + RightStr('abcdef', 2) + LeftStr('ab', 5) + RightStr('ab', 0) + '|'"),
     "-----abcefab|"},
    {"string_replace", P("StringReplace('a-b-c', '-', '+', []) + ' ' + StringReplace('a-b-c', '-', '+', [rfReplaceAll]) + ' ' "
                         "+ StringReplace('Hello hello', 'HELLO', 'x', [rfReplaceAll, rfIgnoreCase]) + ' ' + StringReplace('abc', '', 'x', [rfReplaceAll])"),
     "a+b-c a+b+c x x abc"},
    {"same_text_compare_text", "begin if SameText('ABC', 'abc') and not SameText('ab', 'abc') then SHOWMESSAGE('same'); "
                               "SHOWMESSAGE(IntToStr(CompareText('abc', 'ABD')) + ' ' + IntToStr(CompareText('b', 'A')) + ' ' + IntToStr(CompareText('a', 'abc'))) end.",
     "same|-1 1 -2"},
    {"str_to_int64_float_def", P("IntToStr(StrToInt64('9000000000')) + ' ' + IntToStr(StrToInt64('$FFFFFFFFFFFFFFFF')) + ' ' "
                                 "+ FloatToStr(StrToFloatDef('x', 1.5)) + ' ' + FloatToStr(StrToFloatDef(' 2.25', 0))"),
     "9000000000 -1 1.5 2.25"},
    {"encode_decode_date_time", "var t: TDateTime; h, m, s, ms, y, mo, d: Word; begin t := EncodeDate(2023, 3, 15) + (12 * 3600 + 7.25) / 86400; "
                                "DecodeTime(t, h, m, s, ms); DecodeDate(t, y, mo, d); SHOWMESSAGE(FloatToStr(EncodeDate(2023, 3, 15)) + ' ' + IntToStr(h) "
                                "+ ':' + IntToStr(m) + ':' + IntToStr(s) + '.' + IntToStr(ms) + ' ' + IntToStr(y) + '/' + IntToStr(mo) + '/' + IntToStr(d)) end.",
     "45000 12:0:7.250 2023/3/15"},
    {"date_time_to_str", P("DateTimeToStr(45000.5) + '|' + DateTimeToStr(45000)"), "2023-03-15 12:00:00|2023-03-15"},
};

// Among the statement cases: Byte elements keep the low 8 bits, so 100, 200, 300 and 400 store as
// 100, 200, 44 and 144 and sum to 488. dynamic_arrays sums the squares 0 + 1 + 4 + 9 = 14, then
// shrinks to 2 and grows to 3 with the new element 0. A typed constant keeps its value between
// calls (1|2|3) while an initialised local starts again each call (11|11), and 5 + w[1] = 13.
INSTANTIATE_TEST_SUITE_P(Statements, LanguageTest, ::testing::ValuesIn(kStatements),
                         [](const auto& i) { return std::string(i.param.name); });
// Shifts in this table: a 32-bit operand shifts as 32 unsigned bits, so -1 shr 1 on an Integer is
// 2147483647 and a ShortInt -8 gives 2147483644; a count of 32 leaves -1 unchanged and shr 33 acts
// as shr 1 (255 gives 127). Int64 and constant operands shift in 64 bits: -8 shr 1 is
// 9223372036854775804. A QWord against a signed value compares and divides as signed (-7 div q =
// -3 with q = 2), but with an unsigned one stays unsigned: q = 2^64 - 1 plus 1 wraps to 0.
INSTANTIATE_TEST_SUITE_P(Arithmetic, LanguageTest, ::testing::ValuesIn(kLiteralsAndArithmetic),
                         [](const auto& i) { return std::string(i.param.name); });
// In the format cases %.3d zero-pads to 007, %x prints upper-case hex, and -1 prints as 4294967295
// under %u; %e gives 15 mantissa digits and a three-digit exponent. Unlike Round, Format breaks
// ties away from zero: 2.5 gives 3, -2.5 gives -3, 999.5 gives 1000, and a zero result drops its
// sign (-0.001 to 0.00). Hi and Lo of a constant that fits a byte split it by nibbles, $F5 giving
// 15 and 5, while Hi(300) is 1. In FormatDateTime mm right after hh means minutes, elsewhere the
// month, and / prints as -.
INSTANTIATE_TEST_SUITE_P(Library, LanguageTest, ::testing::ValuesIn(kLibrary),
                         [](const auto& i) { return std::string(i.param.name); });
// From the added routines: FloatToStr stays fixed down to 0.00001 and turns 0.0000015 into 1.5E-6.
// am/pm anywhere in a FormatDateTime pattern makes every hour field 12-hour, so five past midnight
// shows 12:05 in both parts of that call but 00:05 in a call without it. FormatFloat '0;(0);zero'
// picks its section by sign, giving (5) for -5 and zero for 0. BoolToStr(True) is -1 unless text
// is asked for, CompareText('a', 'abc') is -2, and StringReplace with an empty pattern returns the
// text unchanged.
INSTANTIATE_TEST_SUITE_P(LibraryMore, LanguageTest, ::testing::ValuesIn(kLibraryMore),
                         [](const auto& i) { return std::string(i.param.name); });

// The clock is replaced by a fixed 45000.75: Now returns it, Date its whole part 45000 and Time
// its fraction 0.75.
TEST(LanguageClock, NowDateTimeComeFromTheProgramClock) {
  vx::SetClockForTesting([] { return 45000.75; });
  const Outcome o = RunText("begin SHOWMESSAGE(FloatToStr(Now) + ' ' + FloatToStr(Date) + ' ' + FloatToStr(Time)) end.");
  ASSERT_FALSE(o.runFailed) << qPrintable(o.runError.ToString());
  EXPECT_EQ(o.shown.join('|').toStdString(), "45000.75 45000 0.75");
}

// Compile errors: the first error with its position, in the form the editor shows.
struct ErrCase {
  // Name, program, and the exact first error text with its (line:column).
  const char* name;
  const char* source;
  const char* error;
};
void PrintTo(const ErrCase& c, std::ostream* os) { *os << c.name; }
class CompileErrorTest : public ::testing::TestWithParam<ErrCase> {};

// RunText must report a compile failure; only the first error's text is compared.
TEST_P(CompileErrorTest, Reports) {
  const Outcome o = RunText(QString::fromUtf8(GetParam().source));
  ASSERT_TRUE(o.compileFailed);
  EXPECT_EQ(o.compileError.toStdString(), GetParam().error);
}

const ErrCase kErrors[] = {
    {"unknown_identifier", "begin\n  x := 1;\nend.", "[Error] (2:3): Unknown identifier 'x'"},
    {"unknown_function", "begin\n  SHOWMESSAGE('a');\n  Foo(1);\nend.", "[Error] (3:3): Unknown identifier 'Foo'"},
    {"string_to_integer", "var i: Integer;\nbegin\n  i := 'abc';\nend.",
     "[Error] (3:8): Type mismatch: got \"String\", expected \"Integer\""},
    {"real_to_word", "var w: Word;\nbegin\n  w := 1.5;\nend.", "[Error] (3:8): Type mismatch: got \"Double\", expected \"Word\""},
    {"var_param_needs_same_type", "var i: Integer;\nbegin\n  GET_VALUE_U16(i);\nend.",
     "[Error] (3:17): Type mismatch: got \"Integer\", expected \"Word\""},
    {"var_param_needs_variable", "begin\n  GET_VALUE_U16(5);\nend.", "[Error] (2:17): Variable expected"},
    {"wrong_argument_count", "begin\n  SET_FONT_COLOR(1, 2);\nend.", "[Error] (2:3): Invalid number of parameters"},
    {"missing_semicolon", "var i: Integer;\nbegin\n  i := 1\n  i := 2;\nend.", "[Error] (4:3): ';' expected"},
    {"missing_end_dot", "begin\nend", "[Error] (2:4): '.' expected"},
    {"condition_not_boolean", "var i: Integer;\nbegin\n  if i then i := 1;\nend.",
     "[Error] (3:6): Type mismatch: got \"Integer\", expected \"Boolean\""},
    {"constant_division_by_zero", "var i: Integer;\nbegin\n  i := 1 div 0;\nend.", "[Error] (3:10): Division by zero"},
    {"assign_to_loop_variable", "var i: Integer;\nbegin\n  for i := 1 to 3 do i := 5;\nend.",
     "[Error] (3:22): Illegal assignment to for-loop variable 'i'"},
    {"break_outside_loop", "begin\n  break;\nend.", "[Error] (2:3): BREAK not allowed outside a loop"},
    {"duplicate_identifier", "var a: Integer;\n  a: Byte;\nbegin end.", "[Error] (2:3): Duplicate identifier 'a'"},
    {"duplicate_case_label", "var i: Integer;\nbegin\n  case i of 1: ; 0..2: ; end;\nend.", "[Error] (3:18): Duplicate case label"},
    {"unterminated_string", "begin\n  SHOWMESSAGE('abc);\nend.", "[Error] (2:15): Unterminated string"},
    {"unterminated_comment", "begin { never closed\nend.", "[Error] (1:7): Unterminated comment"},
    {"constant_index_out_of_range", "var a: array[0..3] of Byte;\nbegin\n  a[4] := 1;\nend.", "[Error] (3:5): Index out of range"},
    {"unsatisfied_forward", "procedure P; forward;\nbegin\nend.", "[Error] (1:11): Unsatisfied forward declaration 'P'"},
    {"with", "var s: string;\nbegin\n  with s do ;\nend.", "[Error] (3:3): 'WITH' is not supported in rules"},
    {"record", "type TPoint = record x, y: Integer; end;\nbegin end.", "[Error] (1:15): 'RECORD' is not supported in rules"},
    {"set_of", "var flags: set of Byte;\nbegin end.", "[Error] (1:12): 'SET' is not supported in rules"},
    {"class", "type TThing = class end;\nbegin end.", "[Error] (1:15): 'CLASS' is not supported in rules"},
    {"try", "begin\n  try\n  finally\n  end;\nend.", "[Error] (2:3): 'TRY' is not supported in rules"},
    {"label", "label 10;\nbegin end.", "[Error] (1:1): 'LABEL' is not supported in rules"},
    {"uses", "program p;\nuses SysUtils;\nbegin end.", "[Error] (2:1): 'USES' is not supported in rules"},
    {"identifier_as_written", "var Count: Integer;\nbegin\n  Coutn := 1;\nend.", "[Error] (3:3): Unknown identifier 'Coutn'"},
    {"array_initialiser_length", "var a: array[0..2] of Byte = (1, 2);\nbegin end.", "[Error] (1:35): 3 elements expected"},
    {"one_initialised_variable", "var a, b: Integer = 1;\nbegin end.", "[Error] (1:19): Only one variable can be initialized"},
    {"set_length_of_static_array", "var a: array[0..2] of Byte;\nbegin\n  SetLength(a, 5);\nend.",
     "[Error] (3:13): Type mismatch: got \"ARRAY[0..2] OF BYTE\", expected \"DYNAMIC ARRAY OF INT64\""},
};
// array_initialiser_length needs exactly as many values as the array has elements, and SetLength
// on a static array is a type mismatch naming DYNAMIC ARRAY OF INT64.
INSTANTIATE_TEST_SUITE_P(Errors, CompileErrorTest, ::testing::ValuesIn(kErrors),
                         [](const auto& i) { return std::string(i.param.name); });

// A rule may test many cases in a row: "if ... else if ..." is a flat chain, not a nesting.
TEST(CompileShape, LongElseIfChainsCompile) {
  // i is set to branches - 2, so the matching test sits near the end of the chain: with 1000
  // branches only '998' is shown, not 'none'.
  for (const int branches : {148, 1000}) {
    QString text = "var i: Integer;\nbegin\n  i := " + QString::number(branches - 2) + ";\n  ";
    for (int k = 0; k < branches; ++k) text += QStringLiteral("if i = %1 then SHOWMESSAGE('%1')\n  else ").arg(k);
    text += "SHOWMESSAGE('none');\nend.";
    const Outcome o = RunText(text);
    ASSERT_FALSE(o.compileFailed) << branches << ": " << qPrintable(o.compileError);
    ASSERT_FALSE(o.runFailed) << qPrintable(o.runError.ToString());
    EXPECT_EQ(o.shown, QStringList{QString::number(branches - 2)});
  }
}

// 0 + 1 + ... + 500 is 500 * 501 / 2 = 125250, one flat sum of 501 terms.
TEST(CompileShape, LongFlatExpressionsCompile) {
  QString sum = "0";
  for (int k = 1; k <= 500; ++k) sum += " + " + QString::number(k);
  const Outcome o = RunText("begin SHOWMESSAGE(IntToStr(" + sum + ")) end.");
  ASSERT_FALSE(o.compileFailed) << qPrintable(o.compileError);
  EXPECT_EQ(o.shown, QStringList{"125250"});
}

// A reference to an element (a var argument, the target of an assignment under way) stays valid
// while the array is resized under it: elements never move (the sanitizer build checks this).
TEST(DynamicArrays, ElementReferencesSurviveResizing) {
  // P gets a reference to a[3]; it empties a, writes 5, grows a to 5000 and writes 7, and that 7
  // is what a[3] then reads. In a[1] := F, F grows a to 20000 before the 9 is stored, and the
  // store still lands in a[1]. The shown 9, 7 and 20000 confirm both.
  const Outcome o = RunText(
      "var a: array of Integer;\n"
      "procedure P(var x: Integer); begin SetLength(a, 0); x := 5; SetLength(a, 5000); x := 7 end;\n"
      "function F: Integer; begin SetLength(a, 20000); Result := 9 end;\n"
      "begin SetLength(a, 4); P(a[3]); a[1] := F; SHOWMESSAGE(IntToStr(a[1]) + IntToStr(a[3]) + IntToStr(Length(a))) end.");
  ASSERT_FALSE(o.compileFailed) << qPrintable(o.compileError);
  ASSERT_FALSE(o.runFailed) << qPrintable(o.runError.ToString());
  EXPECT_EQ(o.shown, QStringList{"9720000"});
}

// A character that cannot be shown as it is (a NUL from a file with binary junk) is named.
TEST(CompileMessages, ControlCharactersAreShownByCode) {
  // The text before it, two spaces and SHOWMESSAGE('a');, is 19 characters, so the NUL sits at
  // column 20 and is named '#0' in the message.
  const Outcome o = RunText(QString("begin\n  SHOWMESSAGE('a');") + QChar(0) + "\nend.");
  ASSERT_TRUE(o.compileFailed);
  EXPECT_EQ(o.compileError.toStdString(), "[Error] (2:20): Invalid character '#0'");
}

TEST(CompileMessages, HintsAndWarningsDoNotFailTheCompile) {
  const Outcome o = RunText("var unused: Integer; b: Byte;\nbegin\n  b := 300;\nend.");
  ASSERT_FALSE(o.compileFailed) << qPrintable(o.compileError);
  ASSERT_EQ(o.messages.size(), 2);
  EXPECT_EQ(o.messages[0].toStdString(),
            "[Warning] (3:8): Range check error while evaluating constants (300 is not a Byte)");
  EXPECT_EQ(o.messages[1].toStdString(), "[Hint] (1:5): Variable 'unused' never used");
}

// Run-time errors stop the rule, carry the statement's position and leave the caller running.
struct RunErrCase {
  // Name, program, full run-time error text, and the messages shown before the error joined by
  // '|'.
  const char* name;
  const char* source;
  const char* error;
  const char* shownBefore;
};
void PrintTo(const RunErrCase& c, std::ostream* os) { *os << c.name; }
class RunErrorTest : public ::testing::TestWithParam<RunErrCase> {};

// The program must compile and then fail; messages shown before the failing statement are kept.
TEST_P(RunErrorTest, StopsTheRule) {
  const Outcome o = RunText(QString::fromUtf8(GetParam().source));
  ASSERT_FALSE(o.compileFailed) << qPrintable(o.compileError);
  ASSERT_TRUE(o.runFailed);
  EXPECT_EQ(o.runError.ToString().toStdString(), GetParam().error);
  EXPECT_EQ(o.shown.join('|').toStdString(), GetParam().shownBefore);
}

// The position is that of the statement being run, not the call inside it: Format's mismatch is
// reported at the SHOWMESSAGE at (2:3). Ln(0) reports Division by zero, Power of a negative base
// with 1/3 an invalid operation though Power(-2, 3) gives -8, and endless recursion a stack
// overflow at the recursive call. A NUL in an invalid integer is written as #0, so the text is
// quoted as "1#02". Reading a[2] after shrinking to 2 is out of range, and SetLength with -1 is a
// range check error.
const RunErrCase kRunErrors[] = {
    {"integer_division_by_zero", "var a, b: Integer;\nbegin\n  SHOWMESSAGE('before');\n  a := 1 div b;\n  SHOWMESSAGE('after');\nend.",
     "[Runtime Error] (4:3): Division by zero", "before"},
    {"mod_by_zero", "var a, b: Integer;\nbegin\n  a := 5 mod b;\nend.", "[Runtime Error] (3:3): Division by zero", ""},
    {"real_division_by_zero", "var d: Double;\nbegin\n  d := 1 / d;\nend.", "[Runtime Error] (3:3): Division by zero", ""},
    {"array_index", "var a: array[1..3] of Byte; i: Integer;\nbegin\n  i := 4;\n  a[i] := 1;\nend.",
     "[Runtime Error] (4:3): Index out of range", ""},
    {"open_array_index", "procedure P(v: array of Byte);\nbegin\n  SHOWMESSAGE(IntToStr(v[2]));\nend;\nbegin\n  P([1, 2]);\nend.",
     "[Runtime Error] (3:3): Index out of range", ""},
    {"string_index", "var s: string;\nbegin\n  s := 'ab';\n  SHOWMESSAGE(s[3]);\nend.", "[Runtime Error] (4:3): Index out of range", ""},
    {"str_to_int", "var i: Integer;\nbegin\n  i := StrToInt('12x');\nend.", "[Runtime Error] (3:3): \"12x\" is an invalid integer", ""},
    {"format_mismatch", "begin\n  SHOWMESSAGE(Format('%d', ['a']));\nend.",
     "[Runtime Error] (2:3): Format \"%d\" invalid or incompatible with argument", ""},
    {"sqrt_negative", "var d: Double;\nbegin\n  d := -1;\n  d := Sqrt(d);\nend.",
     "[Runtime Error] (4:3): Invalid floating point operation", ""},
    {"endless_recursion", "procedure P;\nbegin\n  P;\nend;\nbegin\n  P;\nend.", "[Runtime Error] (3:3): Stack overflow", ""},
    {"ln_of_zero", "var d: Double;\nbegin\n  d := Ln(d);\nend.", "[Runtime Error] (3:3): Division by zero", ""},
    {"power_of_negative_base", "var d: Double;\nbegin\n  d := -8;\n  d := Power(d, 1 / 3);\nend.",
     "[Runtime Error] (4:3): Invalid floating point operation", ""},
    {"exp_overflow", "var d: Double;\nbegin\n  d := 1000;\n  d := Exp(d);\nend.", "[Runtime Error] (4:3): Floating point overflow", ""},
    {"encode_invalid_date", "var m: Word;\nbegin\n  m := 2;\n  SHOWMESSAGE(FloatToStr(EncodeDate(2023, m, 30)));\nend.",
     "[Runtime Error] (4:3): 2023-2-30 is not a valid date", ""},
    {"str_to_int64_invalid", "var s: string;\nbegin\n  s := '9223372036854775808';\n  SHOWMESSAGE(IntToStr(StrToInt64(s)));\nend.",
     "[Runtime Error] (4:3): \"9223372036854775808\" is an invalid integer", ""},
    {"invalid_integer_quotes_controls", "var s: string;\nbegin\n  s := '1'#0'2';\n  SHOWMESSAGE(IntToStr(StrToInt(s)));\nend.",
     "[Runtime Error] (4:3): \"1#02\" is an invalid integer", ""},
    {"dynamic_array_index", "var a: array of Integer;\nbegin\n  SetLength(a, 3);\n  SetLength(a, 2);\n  a[2] := 1;\nend.",
     "[Runtime Error] (5:3): Index out of range", ""},
    {"set_length_negative", "var a: array of Integer; n: Integer;\nbegin\n  n := -1;\n  SetLength(a, n);\nend.",
     "[Runtime Error] (4:3): Range check error", ""},
};
INSTANTIATE_TEST_SUITE_P(RunErrors, RunErrorTest, ::testing::ValuesIn(kRunErrors),
                         [](const auto& i) { return std::string(i.param.name); });

// The third argument of RunText sets the instruction budget; the loop with an empty body still
// runs it out, and the stop is reported at the while statement (2:3).
TEST(RunBudget, EndlessLoopIsStoppedByTheBudget) {
  const Outcome o = RunText("begin\n  while true do ;\nend.", nullptr, 100000);
  ASSERT_TRUE(o.runFailed);
  EXPECT_EQ(o.runError.ToString().toStdString(), "[Runtime Error] (2:3): Rule stopped: it exceeded 100000 instructions");
}

// Instructions that copy large arrays or strings pay for the work, so a short loop of them cannot
// hold the program for minutes or exhaust its memory.
struct BudgetCase {
  // Name, program and the expected stop message.
  const char* name;
  const char* source;
  const char* error;
};
void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }
class BulkWorkBudgetTest : public ::testing::TestWithParam<BudgetCase> {};

// Budget 1,000,000; each case must compile and then be stopped by it.
TEST_P(BulkWorkBudgetTest, StopsTheRule) {
  const Outcome o = RunText(QString::fromUtf8(GetParam().source), nullptr, 1000000);
  ASSERT_FALSE(o.compileFailed) << qPrintable(o.compileError);
  ASSERT_TRUE(o.runFailed);
  EXPECT_EQ(o.runError.ToString().toStdString(), GetParam().error);
}

const BudgetCase kBulkWork[] = {
    {"array_assignment", "var a, b: array[0..32767] of Integer; i: Integer;\nbegin\n  for i := 1 to 100 do\n    b := a;\nend.",
     "[Runtime Error] (4:5): Rule stopped: it exceeded 1000000 instructions"},
    {"long_strings", "var s, t: string; i: Integer;\nbegin\n  s := 'x';\n  for i := 1 to 19 do s := s + s;\n  for i := 1 to 100 do\n"
                     "    t := s + 'y';\nend.",
     "[Runtime Error] (6:5): Rule stopped: it exceeded 1000000 instructions"},
    {"local_arrays_of_calls", "procedure P;\nvar a: array[0..65535] of Byte;\nbegin\n  a[0] := 1;\nend;\nvar i: Integer;\nbegin\n"
                              "  for i := 1 to 100 do\n    P;\nend.",
     "[Runtime Error] (9:5): Rule stopped: it exceeded 1000000 instructions"},
};
INSTANTIATE_TEST_SUITE_P(BulkWork, BulkWorkBudgetTest, ::testing::ValuesIn(kBulkWork),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vx::rules::testing
