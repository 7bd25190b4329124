// Rules compiled into their stored form by earlier builds, and the bytes they gave: rules kept in
// workspace files hold these bytes, so a build must still load them and must still write them
// alike. The sources are those of the language tests. For each: the code of every function in hex
// (functions joined by '|'), the SHA-256 of the whole stored form and its size.
#pragma once

namespace vx::rules::testing {

// A plain aggregate of string-literal pointers and an int, so that kStoredBytesCases can be an
// inline constexpr array in a header. Each pointer refers to a literal with static storage, so a
// row owns nothing and can be copied freely. Three of the fields describe the same stored form at
// different levels. The code field covers only the function bodies. The sha256 and size fields
// cover the whole form. A row therefore guards both the code the compiler emits and everything
// else the stored form carries.
struct StoredBytesCase {
  // A lowercase identifier with underscores that labels the row, such as "for_downto" or
  // "cover_library". Most rows take the name of the language test whose source they reuse. The two
  // cover_ rows are the exception: they are written to reach every library routine and operator.
  const char* name;
  // Rule text in the Pascal-like rule language, compiled as it stands. Long sources are split into
  // adjacent C string literals that the compiler joins, sometimes in mid-word ("SHOWMESSA" "GE"),
  // so a split never adds a space. A source may also hold "\n" escapes or escaped double quotes.
  // Editing a source changes what it compiles to, so the code, sha256 and size of the row must
  // change with it.
  const char* source;
  // Lowercase hex, two digits per byte, with one '|'-separated segment for each compiled function.
  // For example, forward_mutual_recursion declares IsEven and IsOdd and has three segments,
  // exit_main declares no routine and has one, and globals_from_routine has two for its one
  // procedure. Many rows whose constant expressions leave only a single message call share the
  // same nine-byte code "010000000044000047". For those rows, only sha256 and size tell them
  // apart.
  const char* code;
  // SHA-256 of every byte of the stored form, written as 64 lowercase hex digits. It catches
  // changes outside the function code, which the code field cannot see. For example, const_section
  // and hex_literal have identical code and the same size of 197, yet their digests differ.
  const char* sha256;
  // Length in bytes of the whole stored form, not just of the code. In the comments row, the code
  // is 9 bytes (18 hex digits) but the size is 195. The sizes in this table run from 193 for
  // str_to_float to 1970 for cover_library.
  int size;
};

// clang-format off
inline constexpr StoredBytesCase kStoredBytesCases[] = {
    {"if_else",
     "var i: Integer; begin i := 5; if i > 3 then SHOWMESSAGE('big') else SHOWMESSAGE('small'); if i > 9 "
     "then SHOWMESSAGE('x') else SHOWMESSAGE('y') end.",
     "0100000000030000020000010100000022402300000001020000004400003f2b00000001030000004400000200000104000"
     "00022404600000001050000004400003f4e000000010600000044000047",
     "d14a880e6930968148b33138e4a89e78b9db9ea7b49e8fa2ad6cc1be25b6d63a", 399},
    {"dangling_else",
     "begin if true then if false then SHOWMESSAGE('a') else SHOWMESSAGE('b'); end.",
     "010000000040290000000101000000402100000001020000004400003f29000000010300000044000047",
     "c63a275fc818b5fbac25f7ff80e52902231f2000c750dab3035853747e0c96dd", 287},
    {"for_to",
     "var i: Integer; s: string; begin for i := 1 to 5 do s := s + IntToStr(i); SHOWMESSAGE(s) end.",
     "0100000000010100000003020003000002000002020022414900000002010002000045000001370301000200000202001e4"
     "14900000002000001000000000f36060300003f1000000002010044000047",
     "87c423ee043e972949a5e4d2b9bdb11cad1e54fe76fdc04ad56475aa62cc37d3", 311},
    {"for_downto",
     "var i: Integer; s: string; begin for i := 3 downto 1 do s := s + IntToStr(i); SHOWMESSAGE(s) end.",
     "0100000000010100000003020003000002000002020020414900000002010002000045000001370301000200000202001e4"
     "14900000002000001010000001036060300003f1000000002010044000047",
     "13d0c39194f75b79a036fe859f3a0adbe8f71f0e0ce0f4ed880f182332e154d0", 311},
    {"for_empty_range",
     "var i, n: Integer; begin n := 0; for i := 5 to 1 do n := n + 1; SHOWMESSAGE(IntToStr(n)) end.",
     "01000000000301000101000000010200000003020003000002000002020022415100000002010001020000000f360603010"
     "00200000202001e415100000002000001020000000f36060300003f180000000201004500000144000047",
     "9f440933e758513c1268b8700f26da11baf03f878a0dbf43e5b1724134b2f77a", 344},
    {"for_byte_to_255_ends",
     "var b: Byte; n: Integer; begin for b := 0 to 255 do n := n + 1; SHOWMESSAGE(IntToStr(n)) end.",
     "0100000000010100000003020003000002000002020022414900000002010001020000000f36060301000200000202001e4"
     "14900000002000001020000000f36010300003f100000000201004500000144000047",
     "3c71d316ad80e830a126979673437d0a3491ba225bd94e6add83f86a3c7fcb90", 324},
    {"for_bounds_evaluated_once",
     "var i, n, hi: Integer; begin hi := 3; for i := 1 to hi do begin hi := 10; n := n + 1 end; SHOWMESSA"
     "GE(IntToStr(n)) end.",
     "010000000003020001010000000202000303000300000200000203002241570000000102000000030200020100010100000"
     "00f36060301000200000203001e415700000002000001010000000f36060300003f160000000201004500000144000047",
     "302c7d502dcc7fd3e3c0d3d1195d59e3d0c17e74d9261c5c4a98abe122f514a2", 366},
    {"for_char",
     "var c: Char; s: string; begin for c := 'a' to 'e' do s := s + c; SHOWMESSAGE(s) end.",
     "010000000001010000000302000300000200000202002241460000000201000200003e370301000200000202001e4146000"
     "00002000001020000000f36030300003f1000000002010044000047",
     "f3483e83a7113ac544973a6bc73b079bd665b6397907b30d2ffe98c97601dfee", 317},
    {"for_bounds_before_counter",
     "var i, n: Integer; begin i := 5; for i := 1 to i do n := n + 1; SHOWMESSAGE(IntToStr(n)); i := 3; f"
     "or i := i + 2 downto i do n := n + 1; SHOWMESSAGE(IntToStr(n)) end.",
     "0100000000030000010100000002000003020003000002000002020022414f00000002010001010000000f3606030100020"
     "0000202001e414f00000002000001010000000f36060300003f160000000201004500000144000001020000000300000200"
     "0001030000000f36060200000303000300000200000203002041ae00000002010001010000000f360603010002000002030"
     "01e41ae00000002000001010000001036060300003f750000000201004500000144000047",
     "c65b7c6cf35237906fd1492b06672ca0e6f74895b5ed6b46f004d9f430e7c4ab", 498},
    {"while_loop",
     "var i: Integer; begin i := 0; while i < 10 do i := i + 3; SHOWMESSAGE(IntToStr(i)) end.",
     "0100000000030000020000010100000020402900000002000001020000000f36060300003f0800000002000045000001440"
     "00047",
     "a60c264054e5e7bee40a4ecf772a57a097f763de3e97284584d6ea7897d515a0", 296},
    {"repeat_until",
     "var i: Integer; begin i := 0; repeat i := i + 1 until i >= 4; SHOWMESSAGE(IntToStr(i)) end.",
     "010000000003000002000001010000000f360603000002000001020000002340080000000200004500000144000047",
     "e2a64efabd9f73c0513f89b2ee362ee02a133903e40c52e9d1daf4ae886513a5", 279},
    {"break_continue",
     "var i: Integer; s: string; begin for i := 1 to 10 do begin if i = 3 then continue; if i = 6 then br"
     "eak; s := s + IntToStr(i) end; SHOWMESSAGE(s) end.",
     "0100000000010100000003020003000002000002020022416f00000002000001020000001e402f0000003f5000000002000"
     "001030000001e40420000003f6f00000002010002000045000001370301000200000202001e416f00000002000001000000"
     "000f36060300003f1000000002010044000047",
     "3bd01c97dbf0eeb5579ec610169007a8c6b5315fb106b3ef70d1e71829056ee6", 415},
    {"continue_in_repeat",
     "var i: Integer; s: string; begin i := 0; repeat i := i + 1; if Odd(i) then continue; s := s + IntTo"
     "Str(i) until i >= 6; SHOWMESSAGE(s) end.",
     "010000000003000002000001010000000f3606030000020000451f000140270000003f35000000020100020000450000013"
     "7030100020000010200000023400800000002010044000047",
     "0e346b35b6b851833f42c45bb0052bae99ba916118069308d6dcb801885403d2", 346},
    {"case_else",
     "var i: Integer; begin for i := 0 to 6 do case i of 1: SHOWMESSAGE('one'); 2, 3: SHOWMESSAGE('two-th"
     "ree'); 4..5: SHOWMESSAGE('four-five') else SHOWMESSAGE('other') end; end.",
     "010000000001010000000301000300000200000201002241c500000002000003020002020001020000001e41350000003f4"
     "200000001030000004400003fa600000002020001040000001e416300000002020001050000001e41630000003f70000000"
     "01060000004400003fa6000000020200010700000023408c00000002020001080000002141910000003f9e0000000109000"
     "0004400003fa6000000010a0000004400000200000201001e41c500000002000001020000000f36060300003f1000000047",
     "52ab8d2e75c05dd9a45871cf1ed2109a2b36580343c09e0b2ea80e7bc2976eca", 582},
    {"case_char",
     "var c: Char; begin c := 'x'; case c of 'a'..'m': SHOWMESSAGE('low'); 'n'..'z': SHOWMESSAGE('high');"
     " end; end.",
     "0100000000030000020000030100020100010100000023402a000000020100010200000021412f0000003f3c00000001030"
     "000004400003f6a0000000201000104000000234058000000020100010500000021415d0000003f6a000000010600000044"
     "00003f6a00000047",
     "45377351948d1926a7e7b63df36de824fd7c22cfc1d0d8eb377ead0965d53584", 397},
    {"exit_main",
     "begin SHOWMESSAGE('a'); exit; SHOWMESSAGE('b') end.",
     "010000000044000047010100000044000047",
     "ace9868f46c1bec3f48f6f895d923caaac11dd24a517515f783e116144b34149", 233},
    {"procedure_var_param",
     "procedure Twice(var x: Integer); begin x := x * 2 end; var n: Integer; begin n := 21; Twice(n); SHO"
     "WMESSAGE(IntToStr(n)) end.",
     "01010000000300000400004301000200004500000144000047|0200000200000801000000001136060947",
     "eaa9ab6f5080ed77d286e4ee5b8fb0ea6ad7701bf9fabb59785ed78dc4e7abac", 327},
    {"value_param_is_copy",
     "procedure P(x: Integer); begin x := 99 end; var n: Integer; begin n := 1; P(n); SHOWMESSAGE(IntToSt"
     "r(n)) end.",
     "01010000000300000200004301000200004500000144000047|010000000003000047",
     "09011ea73a80f6aad408d2ac47330ea91ec614f22fd9795028b538be5872dfd7", 311},
    {"function_result",
     "function Sq(x: Integer): Integer; begin Result := x * x end; begin SHOWMESSAGE(IntToStr(Sq(7))) end"
     ".",
     "01000000004301004500000144000047|02000002000011360603010047",
     "22d80ae2b47b9c33f5736485645876aded9ebc2ab89072498feee52aaf4eb215", 275},
    {"function_name_result",
     "function Three: Integer; begin Three := 3 end; begin SHOWMESSAGE(IntToStr(Three)) end.",
     "4301004500000144000047|010000000003000047",
     "21f1a090ef9da61a1ed9d039ca4e956164aac646abfb13241e02ffbc21932abc", 267},
    {"recursion",
     "function Fact(n: Integer): Int64; begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1) e"
     "nd; begin SHOWMESSAGE(IntToStr(Fact(20))) end.",
     "01010000004301004500000144000047|020000010000000021401b00000001000000000301003f30000000020000020000"
     "01000000001036064301001103010047",
     "58215980591d8ae1a469c3d0330d8eb18597837cc63a8c89b6aec6f31553db99", 348},
    {"forward_mutual_recursion",
     "function IsOdd(n: Integer): Boolean; forward; function IsEven(n: Integer): Boolean; begin if n = 0 "
     "then Result := true else Result := IsOdd(n - 1) end; function IsOdd(n: Integer): Boolean; begin if "
     "n = 0 then Result := false else Result := IsEven(n - 1) end; begin if IsEven(10) then SHOWMESSAGE('"
     "even') end.",
     "01020000004302004015000000010300000044000047|02000001000000001e401b00000001000000000301003f2c000000"
     "020000010100000010360643020003010047|02000001000000001e401b00000001010000000301003f2c00000002000001"
     "0100000010360643010003010047",
     "cf1f00885fb24d2de082b3625b9eb5be9fbe3df808212d948fd630314f8a4c27", 523},
    {"exit_with_value",
     "function F(x: Integer): Integer; begin if x > 0 then Exit(1); Result := -1 end; begin SHOWMESSAGE(I"
     "ntToStr(F(5)) + IntToStr(F(-5))) end.",
     "0103000000430100450000010104000000430100450000013744000047|0200000100000000224017000000010100000003"
     "010047010200000003010047",
     "6bdf604e548d92ce42ec6f6d194bb71547516ab96a02973c32bf2a68580e8a44", 365},
    {"globals_from_routine",
     "var g: Integer; procedure Bump; begin g := g + 1 end; begin Bump; Bump; SHOWMESSAGE(IntToStr(g)) en"
     "d.",
     "4301004301000200004500000144000047|05000001000000000f360606000047",
     "d48cfee4119410f7e3cf96ada54b49b523043f636ab4dade61b12c3c7565ffc2", 301},
    {"local_shadows_global",
     "var x: Integer; procedure P; var x: Integer; begin x := 5 end; begin x := 1; P; SHOWMESSAGE(IntToSt"
     "r(x)) end.",
     "01010000000300004301000200004500000144000047|010000000003000047",
     "2775a117e2fd8a150114c49a88c982529b0cf82692311b3cf314ee0a7b573f60", 307},
    {"static_array",
     "var a: array[1..4] of Byte; i, s: Integer; begin for i := 1 to 4 do a[i] := i * 100; for i := 1 to "
     "4 do s := s + a[i]; SHOWMESSAGE(IntToStr(s)) end.",
     "010000000001010000000303000301000201000203002241520000000400000201000a01000000020100010200000011360"
     "1090201000203001e415200000002010001000000000f36060301003f100000000100000000010100000003040003010002"
     "01000204002241a10000000202000400000201000b010000000f36060302000201000204001e41a10000000201000100000"
     "0000f36060301003f620000000202004500000144000047",
     "7ce94da905baf32c80ccf31e6ad0e845128db6a77e7b913ca33b1b5ebeeef4a6", 444},
    {"open_array_param",
     "function Sum(const v: array of Byte): Integer; var i: Integer; begin Result := 0; for i := 0 to Hig"
     "h(v) do Result := Result + v[i] end; var a: array[0..2] of Byte; begin a[0] := 1; a[1] := 2; a[2] :"
     "= 3; SHOWMESSAGE(IntToStr(Sum(a)) + ' ' + IntToStr(Sum([10, 20]))) end.",
     "04000001000000000a0000000001010000000904000001010000000a0000000001020000000904000001020000000a00000"
     "000010300000009040000084301004500000101040000003701050000000106000000460200430100450000013744000047"
     "|010000000003010001000000000400000c010100000010360603030003020002020002030022415e000000020100040000"
     "0202000b000000000f36060301000202000203001e415e00000002020001010000000f36060302003f1f00000047",
     "67bef976a3e553dfd4d91c4c7ca76d05f3f48b67f9dda8c476228cfbe05d07e8", 566},
    {"var_open_array",
     "procedure Fill(var v: array of Word); var i: Integer; begin for i := 0 to Length(v) - 1 do v[i] := "
     "i + 7 end; var a: array[0..1] of Word; begin Fill(a); SHOWMESSAGE(IntToStr(a[0] + a[1])) end.",
     "04000043010004000001000000000b0000000004000001010000000b000000000f4500000144000047|0100000000020000"
     "0c01010000001036060302000301000201000202002241590000000200000201000a0000000002010001020000000f36030"
     "90201000202001e415900000002010001010000000f36060301003f1700000047",
     "5ab7fd304bc8cadd5079f297f942b47e020bcba31f1d365f95509fc66d68b33c", 431},
    {"array_assignment_copies",
     "var a, b: array[0..1] of Integer; begin a[0] := 1; b := a; b[0] := 2; SHOWMESSAGE(IntToStr(a[0]) + "
     "IntToStr(b[0])) end.",
     "04000001000000000a000000000101000000090401000400004904010001000000000a00000000010200000009040000010"
     "00000000b000000004500000104010001000000000b00000000450000013744000047",
     "35496a26bf4f4b23c97accd6d2c201b5f97aead0f33e7b638e7268be47f9126d", 332},
    {"comments",
     "begin { brace } (* paren *) // line\n SHOWMESSAGE('ok') end.",
     "010000000044000047",
     "2e1df99c5b5cb016ac8818332fe6844a323157363b1fcac638ceaacd524961df", 195},
    {"case_insensitive",
     "VAR X: INTEGER; BEGIN x := 1; ShowMessage(inttostr(X)) END.",
     "01000000000300000200004500000144000047",
     "ab9d194a87e55023636eec2a62fa5f27c56af1db8ec0c31c13288f8425052f9e", 221},
    {"const_section",
     "const N = 10; Greeting = 'hi'; Half = N div 2; begin SHOWMESSAGE(Greeting + IntToStr(Half)) end.",
     "010000000044000047",
     "53eec04e6cb48b0f39d04845368cf614c33c16d84e56977b82ec0d0022ad69ca", 197},
    {"type_alias",
     "type TBuf = array[0..1] of Byte; var b: TBuf; begin b[1] := 9; SHOWMESSAGE(IntToStr(b[1])) end.",
     "04000001000000000a0000000001010000000904000001000000000b000000004500000144000047",
     "64574e428aaa37492a5693fe214b4fd08c63bfa30030c5a062745836b5445001", 251},
    {"in_set",
     "var c: Char; begin c := 'k'; if c in ['a'..'m', 'z'] then SHOWMESSAGE('yes'); if 5 in [1, 2] then S"
     "HOWMESSAGE('no') end.",
     "01000000000300000200000301000201000101000000230201000102000000211602010001030000001e174038000000010"
     "4000000440000010500000003020002020001060000001e02020001070000001e174060000000010800000044000047",
     "4b7327cf87267a88ed018189bcaa3bf13fa4843584ae8d4716e9745c7a23f7ec", 417},
    {"short_circuit",
     "function Boom: Boolean; begin SHOWMESSAGE('evaluated'); Result := true end; begin if false and Boom"
     " then ; if true or Boom then SHOWMESSAGE('done') end.",
     "010200000040120000004301003f170000000102000000401c0000000101000000412e0000004301003f330000000101000"
     "0004040000000010300000044000047|0100000000440000010100000003000047",
     "ae70903d5f001caa7915792c26e43c0957df75c20e0b4380f7412e9988106ddb", 408},
    {"string_index",
     "var s: string; begin s := 'abc'; s[2] := 'X'; SHOWMESSAGE(s + s[3]) end.",
     "0100000000030000040000010100000001020000000e02000002000001030000000d3e3744000047",
     "1668bd7f15c7986d3047e345b348b274d26da2a946746934c6bad43d9aee2642", 283},
    {"typed_constants",
     "const Limit: Integer = 700; Names: array[1..3] of string = ('lo', 'mid', 'hi'); Scale: Double = 0.5"
     "; begin SHOWMESSAGE(IntToStr(Limit + 1) + Names[3] + FloatToStr(Scale)) end.",
     "010000000003000004010001010000000a0100000001020000000904010001030000000a010000000104000000090401000"
     "1050000000a01000000010600000009010700000003020002000001010000000f4500000104010001050000000b01000000"
     "37020200450500013744000047",
     "c1edce5524b0b499fccefcc0bb39eb26d57d27ef4116d3f12d82d6069aafe227", 375},
    {"typed_constant_keeps_value_between_calls",
     "procedure Count; const n: Integer = 0; begin n := n + 1; SHOWMESSAGE(IntToStr(n)) end; begin Count;"
     " Count; Count end.",
     "010000000003000043010043010043010047|05000001010000000f36060600000500004500000144000047",
     "60d61230adb3f22f0b4fc011c834cc5e2abb804f95c3c503c9bdda2c2b8831e3", 335},
    {"initialised_variables",
     "var x: Integer = 5; s: string = 'hi'; w: array[0..1] of Word = (7, 8); procedure P; var k: Integer "
     "= 10; begin k := k + 1; SHOWMESSAGE(IntToStr(k)) end; begin P; P; SHOWMESSAGE(s + IntToStr(x + w[1]"
     ")) end.",
     "0100000000030000010100000003010004020001020000000a0000000001030000000904020001040000000a00000000010"
     "50000000943010043010002010002000004020001040000000b000000000f450000013744000047|0106000000030000020"
     "00001040000000f36060300000200004500000144000047",
     "aa34b3cf2328ba813efc93add5daaee7b9d85aa466f4e74a2c50dd935fc5b838", 463},
    {"dynamic_arrays",
     "var a: array of Integer; i, s: Integer; begin SetLength(a, 4); for i := Low(a) to High(a) do a[i] :"
     "= i * i; for i := 0 to Length(a) - 1 do s := s + a[i]; SetLength(a, 2); SetLength(a, 3); SHOWMESSAG"
     "E(IntToStr(s) + ' ' + IntToStr(Length(a)) + ' ' + IntToStr(a[1]) + ' ' + IntToStr(a[2])) end.",
     "04000001000000004801010000000400000c010200000010360603030003010002010002030022416000000004000002010"
     "00a00000000020100020100113606090201000203001e416000000002010001020000000f36060301003f20000000010100"
     "00000400000c01020000001036060304000301000201000204002241b60000000202000400000201000b000000000f36060"
     "302000201000204001e41b600000002010001020000000f36060301003f7700000004000001030000004804000001040000"
     "0048020200450000010105000000370400000c450000013701050000003704000001020000000b000000004500000137010"
     "50000003704000001030000000b00000000450000013744000047",
     "2f8f947286af97917e71de09c3e718fbbc235fc0290684cef6343cc46a93c5fa", 607},
    {"dynamic_array_as_open_array",
     "type TList = array of Byte; function Sum(const v: array of Byte): Integer; var i: Integer; begin Re"
     "sult := 0; for i := 0 to High(v) do Result := Result + v[i] end; procedure Grow(var l: TList); begi"
     "n SetLength(l, Length(l) + 1); l[High(l)] := Length(l) end; var l: TList; begin Grow(l); Grow(l); G"
     "row(l); l := [9, 8]; Grow(l); SHOWMESSAGE(IntToStr(Sum(l))) end.",
     "040000430200040000430200040000430200040000010200000001030000004602000904000043020004000008430100450"
     "0000144000047|010000000003010001000000000400000c010100000010360603030003020002020002030022415e00000"
     "00201000400000202000b000000000f36060301000202000203001e415e00000002020001010000000f36060302003f1f00"
     "000047|0200000200000c01010000000f480200000200000c0101000000100a000000000200000c36010947",
     "b16e782465c1745882e49ce05889865e76756906d2995306e5763913d8ec6a6d", 634},
    {"set_length_of_string",
     "var s: string; begin s := 'abcdef'; SetLength(s, 3); SHOWMESSAGE(s + IntToStr(Length(s))) end.",
     "01000000000300000400000200000101000000454500020902000002000045080001450000013744000047",
     "26e991065017649c7479bba635c19c16793ffb256f789285d36c8008520c718d", 274},
    {"string_quote_and_codes",
     "begin SHOWMESSAGE('it''s'#65#$42); end.",
     "010000000044000047",
     "ebec18fc87228822a80086c64022ac101dc4f3f610d20c1809ea4e95cd38e279", 203},
    {"hex_literal",
     "begin SHOWMESSAGE(IntToStr($FF + $10)); end.",
     "010000000044000047",
     "ea21999fe88a03568276d91696574ffbde9f55172a8675cd6bd793cf9684dd12", 197},
    {"real_literal",
     "begin SHOWMESSAGE(FloatToStr(1.5e3 + 0.25)); end.",
     "010000000044000047",
     "354a29b01b957ef6ba1504dc0d65cbddc6745a1e3d127702c57c169898552ae0", 205},
    {"div_mod_signs",
     "begin SHOWMESSAGE(IntToStr(-7 div 2) + ' ' + IntToStr(-7 mod 2) + ' ' + IntToStr(7 div -2) + ' ' + "
     "IntToStr(7 mod -2)); end.",
     "010000000044000047",
     "e06531cb4dc71371b90d54878e27853030afb7f93a55e8b09f2dcdb9845704f1", 211},
    {"int64_arithmetic",
     "begin SHOWMESSAGE(IntToStr(2147483647 + 1)); end.",
     "010000000044000047",
     "d48199471728a85c78548e94cf16b3b399a3cfdd3b70ef7c4e0c382f85be1237", 211},
    {"int64_wraps",
     "var x: Int64; begin x := $7FFFFFFFFFFFFFFF; x := x + 1; SHOWMESSAGE(IntToStr(x)) end.",
     "010000000003000002000001010000000f0300000200004500000144000047",
     "5c2a39437bb01743a1ded9e7c8460a6393f6ad37c92fec8ed5301c45a95dbb0f", 254},
    {"byte_wraps",
     "var b: Byte; begin b := 250; b := b + 10; SHOWMESSAGE(IntToStr(b)) end.",
     "010000000003000002000001010000000f36010300000200004500000144000047",
     "24c5da096530e9a830afa84237b010e92c9ed6771c3064410b146cda02790f8a", 256},
    {"word_wraps",
     "var w: Word; begin w := 0; w := w - 1; SHOWMESSAGE(IntToStr(w)) end.",
     "010000000003000002000001010000001036030300000200004500000144000047",
     "124cd152a0794fec17cfaae10a57e17c647d9a4c5ff564536cc22b6a81899482", 256},
    {"shortint_wraps",
     "var s: ShortInt; begin s := 127; s := s + 1; SHOWMESSAGE(IntToStr(s)) end.",
     "010000000003000002000001010000000f36020300000200004500000144000047",
     "14cfdc93b35ffa081e2c3ed8070f665db89e9fffd3f117037ce7a4b1aea78428", 256},
    {"smallint_keeps_low_bits",
     "var s: SmallInt; i: Integer; begin i := 40000; s := i; SHOWMESSAGE(IntToStr(s)) end.",
     "010000000003010002010036040300000200004500000144000047",
     "11c11aa6d9aeac5858cb3ca2cc979c0d5c330400c46186b9981e3901c7cc9c55", 245},
    {"cardinal_keeps_low_bits",
     "var c: Cardinal; begin c := -1; SHOWMESSAGE(IntToStr(c)) end.",
     "01000000000300000200004500000144000047",
     "6dfd1382c5e73fa603440b44fa9b737b7091ccfb592179555cfa14295718615d", 221},
    {"longint_keeps_low_bits",
     "var l: Longint; x: Int64; begin x := $100000005; l := x; SHOWMESSAGE(IntToStr(l)) end.",
     "010000000003010002010036060300000200004500000144000047",
     "37915f4c20c3012a4870b5eeb31a7a3037a15265df62762d95fa26f60d5ae03f", 245},
    {"qword_mixed_with_signed",
     "var q: QWord; i: Int64; begin q := 5; if -1 < q then SHOWMESSAGE('less'); i := -1; if i < q then SH"
     "OWMESSAGE('less'); q := 2; SHOWMESSAGE(IntToStr(-7 div q)); q := 100; SHOWMESSAGE(IntToStr(q div -3"
     ") + ' ' + IntToStr(q mod -3)) end.",
     "0100000000030000010100000002000020401e0000000102000000440000010100000003010002010002000020403a00000"
     "001020000004400000103000000030000010400000002000012450000014400000105000000030000020000010600000012"
     "45000001010700000037020000010600000013450000013744000047",
     "1a3287dd38deb53ce2e7a6cf5fa6a51efe7084a0aa0e6778b951522a3d0a2f93", 494},
    {"qword_with_unsigned_stays_unsigned",
     "var q: QWord; c: Cardinal; begin q := 0; q := q - 1; c := 1; SHOWMESSAGE(IntToStr(q div 2) + ' ' + "
     "IntToStr(q + c) + ' ' + IntToStr(q shr 60)); if q > c then SHOWMESSAGE('above') end.",
     "010000000003000002000001010000001003000001010000000301000200000102000000144501000101030000003702000"
     "00201000f450100013701030000003702000001040000001a45010001374400000200000201002640660000000105000000"
     "44000047",
     "11d9f5c02e653967e618ad69c0d879ee0e52ba47f1a7298d0cd8e9d4869e1a8e", 406},
    {"qword_unsigned",
     "var q: QWord; begin q := 0; q := q - 1; SHOWMESSAGE(IntToStr(q)); if q > 0 then SHOWMESSAGE('pos') "
     "end.",
     "010000000003000002000001010000001003000002000045010001440000020000010000000026403400000001020000004"
     "4000047",
     "982672878e3ae7996839e66509e9624704c508a458b061bb339f71cee8a4dfa5", 311},
    {"inc_dec",
     "var b: Byte; i: Integer; begin b := 255; Inc(b); i := 10; Dec(i, 4); Inc(i, 100); SHOWMESSAGE(IntTo"
     "Str(b) + ' ' + IntToStr(i)) end.",
     "010000000003000004000002000001010000000f36010901020000000301000401000201000103000000103606090401000"
     "2010001040000000f36060902000045000001010500000037020100450000013744000047",
     "157f89d97002772c25ddfe5cb6b9fb5240efc7739a7116b829f8f7ec359cc454", 383},
    {"bit_ops",
     "begin SHOWMESSAGE(IntToStr((12 and 10) + (12 or 3) * 100 + (6 xor 3) * 10000)); end.",
     "010000000044000047",
     "ccc04fd8d4ac6471a5ce6086a4019781ed0869960eb71a59847b614541a09457", 201},
    {"shifts",
     "begin SHOWMESSAGE(IntToStr(1 shl 10) + ' ' + IntToStr(1024 shr 3)); end.",
     "010000000044000047",
     "859bb5dd8c668e931a6c5aa185e96d16194edeba07a01f5df803e71f711cebb7", 207},
    {"shifts_of_32_bit_operands",
     "var i, n: Integer; s: ShortInt; b: Byte; c: Cardinal; q: Int64; begin i := -1; s := -8; b := 255; c"
     " := 5; n := 32; q := -8; SHOWMESSAGE(IntToStr(i shr 1) + ' ' + IntToStr(s shr 1) + ' ' + IntToStr(b"
     " shl 24) + ' ' + IntToStr(i shl n) + ' ' + IntToStr(c shl 31) + ' ' + IntToStr(i shl 31) + ' ' + In"
     "tToStr(q shr 1) + ' ' + IntToStr(-1 shr 1) + ' ' + IntToStr(1 shl 40)) end.",
     "010000000003000001010000000302000102000000030300010300000003040001040000000301000101000000030500020"
     "000360501050000001a360645000001010600000037020200360501050000001a3606450000013701060000003702030001"
     "070000001936054500000137010600000037020000020100010800000016193606450000013701060000003702040001080"
     "0000019360545000001370106000000370200000108000000193606450000013701060000003702050001050000001a4500"
     "000137010600000037010900000037010600000037010a0000003744000047",
     "9358c92f35e3afbe0ed4d8217aea7833a297f2ccb1bbd1241dd527a4a9d5da1a", 655},
    {"bitwise_results_keep_32_bits",
     "var sm: SmallInt; si: ShortInt; b: Byte; i: Integer; w: Word; begin sm := 100; si := -1; b := 255; "
     "i := -1; w := 65535; SHOWMESSAGE(IntToStr((sm xor -1) shr 8) + ' ' + IntToStr((si and b) shr 33) + "
     "' ' + IntToStr((si or 7) shr 15) + ' ' + IntToStr((b or i) shr 1) + ' ' + IntToStr((w and b) shl 24"
     ")) end.",
     "010000000003000001010000000301000102000000030200010100000003030001030000000304000200000101000000183"
     "60501040000001a36064500000101050000003702010002020016360501060000001a360645000001370105000000370201"
     "00010700000017360501080000001a360645000001370105000000370202000203001701060000001a45000001370105000"
     "00037020400020200160109000000193605450000013744000047",
     "a20f1d4ce6e9b9d3aa78621518cbdecf9db143d01d700193a9161bd65073e54b", 520},
    {"not_on_byte",
     "var b: Byte; begin b := 0; b := not b; SHOWMESSAGE(IntToStr(b)) end.",
     "01000000000300000200001c36010300000200004500000144000047",
     "6c7293090204f2f4f979c4e104d91e4bec20883c5213cafcdb5ed3627e10ddcc", 242},
    {"mixed_int_real",
     "begin SHOWMESSAGE(FloatToStr(1 / 4 + 1)); end.",
     "010000000044000047",
     "4f5ac554d238a1693f76ab528b1f7f3ef65344e4f0bce0c224e35641d3a0876e", 199},
    {"single_precision",
     "var s: Single; d: Double; begin s := 0.1; d := s; SHOWMESSAGE(FloatToStr(s) + ' ' + FloatToStr(d)) "
     "end.",
     "0100000000030000020000030100020000010100000045050002010200000037020100450500013744000047",
     "b882ae103b3ad730f499e6b139f109062ed07f6456a562f20e42c17c5e49c9fd", 278},
    {"precedence",
     "begin SHOWMESSAGE(IntToStr(2 + 3 * 4 - 10 div 3)); end.",
     "010000000044000047",
     "76f56272d839e4768aca834e75035d638b7b432187c9d04049c719f81680ec27", 195},
    {"real_compare",
     "var d: Double; begin d := 2.5; if (d > 2) and (d < 3) then SHOWMESSAGE('in') end.",
     "0100000000030000020000010100000031402400000002000001020000002f3f29000000010300000040360000000104000"
     "00044000047",
     "b97b840ea0762f33e2b25dfca9f528d2f1638c356151017b3b6b424c5753029a", 305},
    {"string_compare",
     "begin if ('abc' < 'abd') and ('b' > 'a') and ('x' = 'x') then SHOWMESSAGE('ok') end.",
     "01000000004012000000010100000044000047",
     "f486c2cb389e36045a36f9b9028c372c91ab29d0f9715490be9ddba320b0abc7", 226},
    {"boolean_ops",
     "var b: Boolean; begin b := not (true xor true); if b then SHOWMESSAGE('t') end.",
     "01000000000300000200004018000000010100000044000047",
     "8eb023d751f0d0204d1c0eb6ec2814050080f58248969653c55eb91a03d09528", 246},
    {"int_to_hex",
     "begin SHOWMESSAGE(IntToHex(255, 4) + ' ' + IntToHex(-1, 2)); end.",
     "010000000044000047",
     "6c3b6257e538be18b21c9ff5fdb5b5155023883a5fe5a8d0477328df2a67c1a6", 217},
    {"str_to_int",
     "begin SHOWMESSAGE(IntToStr(StrToInt(' -42') + StrToInt('$10') + StrToIntDef('x', 7))); end.",
     "010000000044000047",
     "f13984a9d80caa52d91d86ef7ce9d7c0053b0982ad03bc1a7619a66522c22144", 197},
    {"str_to_float",
     "begin SHOWMESSAGE(FloatToStr(StrToFloat('2.5') * 2)); end.",
     "010000000044000047",
     "63eed5d97a423bdbf78708ab44e0c6c7c66ce81d07a43bbdb518e1503026ea84", 193},
    {"float_to_str",
     "begin SHOWMESSAGE(FloatToStr(0.1) + ' ' + FloatToStr(1e20) + ' ' + FloatToStr(0.0001) + ' ' + Float"
     "ToStr(1.5e-7) + ' ' + FloatToStr(-3)); end.",
     "010000000044000047",
     "ef7b065d2b7d567f85061b455127623e20099feb50fbfa3a927068b92d4cca7b", 241},
    {"length_copy_pos",
     "begin SHOWMESSAGE(IntToStr(Length('hello')) + Copy('hello', 2, 3) + Copy('abc', 0, 2) + Copy('abc',"
     " 3, 99) + IntToStr(Pos('ll', 'hello'))); end.",
     "010000000044000047",
     "6e2b83f2b68e9ed7f22d2b67a4a2898abe8a2ffe7d9a612149f700b52e0b73d8", 207},
    {"delete_insert",
     "var s: string; begin s := 'abcdef'; Delete(s, 2, 3); Insert('XY', s, 2); Delete(s, 10, 1); SHOWMESS"
     "AGE(s) end.",
     "010000000003000004000002000001010000000102000000450b00030904000001030000000200000101000000450c00030"
     "904000002000001040000000105000000450b00030902000044000047",
     "43570cda1535d5995fe720f2aa08c12bcf23467f0761619ee3deedceaa74222b", 369},
    {"case_and_trim",
     "begin SHOWMESSAGE(UpperCase('aBc') + LowerCase('DeF') + '[' + Trim('  x y  ') + ']'); end.",
     "010000000044000047",
     "3270cf06c406ac5aba61441a4df5e3d8c8372ea29ca06ba87ee94f5fd07f89df", 213},
    {"abs_round_trunc",
     "begin SHOWMESSAGE(IntToStr(Abs(-5)) + FloatToStr(Abs(-2.5)) + ' ' + IntToStr(Round(2.5)) + IntToStr"
     "(Round(3.5)) + IntToStr(Round(-2.5)) + ' ' + IntToStr(Trunc(-2.7)) + ' ' + FloatToStr(Frac(2.75)));"
     " end.",
     "010000000044000047",
     "063562842ce169691b0c79a048fe73cb78af84afed9fc05715de71a70c421985", 225},
    {"sqrt_sqr_min_max",
     "begin SHOWMESSAGE(FloatToStr(Sqrt(16)) + IntToStr(Sqr(5)) + IntToStr(Min(3, -2)) + IntToStr(Max(3, "
     "9)) + FloatToStr(Max(1, 2.5))); end.",
     "010000000044000047",
     "4d93e208da762432ed88377ab87ec4ebbf816a235808cb2928598a12236edaa5", 209},
    {"ord_chr_odd",
     "begin SHOWMESSAGE(IntToStr(Ord('A')) + Chr(66)); if Odd(3) and not Odd(4) then SHOWMESSAGE('odd') e"
     "nd.",
     "01000000004400000101000000401a000000010200000044000047",
     "d1fae360021a56152feaa1d8143be3186ba747e9aad59ab45ed2559f03b1aeec", 259},
    {"hi_lo",
     "var w: Word; l: Longint; begin w := $1234; l := $12345678; SHOWMESSAGE(IntToStr(Hi(w)) + ' ' + IntT"
     "oStr(Lo(w)) + ' ' + IntToHex(Hi(l), 4) + IntToHex(Lo(l), 4)) end.",
     "010000000003000001010000000301000200000102000000452000024500000101030000003702000001020000004521000"
     "245000001370103000000370201000104000000452000020105000000010400000045020003370201000104000000452100"
     "0201050000000104000000450200033744000047",
     "271ec0aed5e13e607c98558c1ea50f3a4d3f6a47163b889651b34629f007b9e4", 380},
    {"hi_lo_of_constants",
     "begin SHOWMESSAGE(IntToStr(Hi($ABCD)) + ' ' + IntToStr(Lo($ABCD)) + ' ' + IntToStr(Hi($F5)) + ' ' +"
     " IntToStr(Lo($F5)) + ' ' + IntToStr(Hi(300)) + ' ' + IntToStr(Hi($12345678))); end.",
     "010000000044000047",
     "81391b1b51b862dab25ae6a69218de744101bb27ca0ecc6b6333ac6c7a0bbbfc", 229},
    {"rgb_to_color",
     "begin SHOWMESSAGE(IntToHex(RGBToColor(1, 2, 3), 6)); end.",
     "010000000044000047",
     "b11577a21de2951e41ce0a03ae5f6518e9b0b09e279f7294efe60e04f657bb70", 203},
    {"colour_constants",
     "begin SHOWMESSAGE(IntToHex(clRed, 6) + ' ' + IntToHex(clBlue, 6) + ' ' + IntToHex(clDefault, 8) + '"
     " ' + IntToHex(clNone, 8) + ' ' + IntToHex(clHighlight, 8)); end.",
     "010000000044000047",
     "9d57bfed73519dd7fc61140c8415717f433c6e8198678954515ac318afa0b587", 271},
    {"format_integers",
     "begin SHOWMESSAGE(Format('[%d] [%5d] [%-5d] [%.3d] [%u] [%x] [%4x]', [42, 42, 42, 7, 42, 255, 10]))"
     "; end.",
     "010000000044000047",
     "df71c55b810c36b01fe466e8e179930f2c2d5b08cc2ffade4c67cdb0705aecc2", 277},
    {"format_negative_bits",
     "begin SHOWMESSAGE(Format('%u %x', [-1, -1])); end.",
     "010000000044000047",
     "447e528b20b62dde6a3638379e7776d3d8f5cfafb6ccdb8d873292ef55cd1b3b", 229},
    {"format_strings",
     "begin SHOWMESSAGE(Format('%s-%5s-%-5s-%.2s-%s%%', ['a', 'bc', 'de', 'xyz', 'end'])); end.",
     "010000000044000047",
     "9521aab951ab631126e84cc083dc02ebcd49dc4d600dc34a1b1c153098a85eed", 233},
    {"format_reals",
     "begin SHOWMESSAGE(Format('%f|%.3f|%8.2f|%e|%.3e|%g|%g', [1.5, 2.0, -3.14159, 1000.0, 1234.5, 0.5, 1"
     "e20])); end.",
     "010000000044000047",
     "e05b332e2c762530b8f5529b2d46a439ec58ea7cc99730ddba945537c36cb87c", 311},
    {"format_index",
     "begin SHOWMESSAGE(Format('%1:s %0:s', ['a', 'b'])); end.",
     "010000000044000047",
     "b558aef4346b40903fc2fc6aa7ecd5d1c34ac42c30eaf9f99bb2cb77b508cc55", 197},
    {"format_ties_round_away_from_zero",
     "begin SHOWMESSAGE(Format('%.0f|%.0f|%.2f|%.1f|%.0f|%.2f|%.2e|%e|%.0f', [2.5, -2.5, 0.125, 0.25, 999"
     ".5, -0.001, 9.995, -0.0, 0.5])); end.",
     "010000000044000047",
     "9f836fb44c1e68bcb1aa499aee41a6802a10584edfd362008616bed8a0ab81e4", 303},
    {"float_to_str_tie",
     "begin SHOWMESSAGE(FloatToStr(123456789012344.5) + ' ' + FloatToStr(-999999999999999.5)); end.",
     "010000000044000047",
     "5ea61f7e72acb60eaadc2080123806b874c1431fcbd649285665c5860c4aed2c", 233},
    {"date_parts",
     "var t: TDateTime; begin t := 45000.5 + 1/86400*7; SHOWMESSAGE(FormatDateTime('yyyy-mm-dd hh:nn:ss',"
     " t) + ' ' + IntToStr(HourOf(t)) + IntToStr(MinuteOf(t)) + IntToStr(SecondOf(t)) + ' ' + IntToStr(Da"
     "yOfWeek(t)) + ' ' + DateToStr(t) + ' ' + TimeToStr(t)) end.",
     "010000000003000001010000000200004525000201020000003702000045280001450000013702000045290001450000013"
     "7020000452a00014500000137010200000037020000452b0001450000013701020000003702000045260001370102000000"
     "37020000452700013744000047",
     "41f5b9fa017a6e843c72edd882681f11b8b9a5856b5c74bf94d7ff5edc2360f7", 364},
    {"format_date_time_minutes_after_hour",
     "var t: TDateTime; begin t := 45000.25 + 1/1440*7; SHOWMESSAGE(FormatDateTime('hh:mm|h:m|hh mm|mm/dd"
     "|dd mm', t)) end.",
     "010000000003000001010000000200004525000244000047",
     "ea715754103c69cbeb4fbdb69ecef4a2f94d050c173f933ea4b074301d3cef81", 285},
    {"float_to_str_small_numbers",
     "begin SHOWMESSAGE(FloatToStr(0.000015) + ' ' + FloatToStr(0.00001) + ' ' + FloatToStr(0.0000015) + "
     "' ' + FloatToStr(-0.000123)); end.",
     "010000000044000047",
     "aef6986bbb43d1354ea315f8a60720bb2f174d6dd6da5f7b2371555017c7f229", 257},
    {"format_n_thousands",
     "begin SHOWMESSAGE(Format('%n|%.0n|%.1n|%n', [1234567.891, -1234.5, 999.95, 12.0])); end.",
     "010000000044000047",
     "d17654fdf31fa6c0dbb5981e99c156e420d72cd0b5dec61914892a0f073802f3", 257},
    {"format_date_time_12_hour",
     "var t: TDateTime; begin t := 45000 + 13.5 / 24; SHOWMESSAGE(FormatDateTime('h:mm am/pm|hh:nn AM/PM|"
     "h:nn a/p', t)); t := 45000 + 5 / 1440; SHOWMESSAGE(FormatDateTime('h:mm am/pm|hh:nn', t) + '|' + Fo"
     "rmatDateTime('hh:nn', t)) end.",
     "010000000003000001010000000200004525000244000001020000000300000103000000020000452500020104000000370"
     "105000000020000452500023744000047",
     "617177f414d34f71bd03760886303613b6484e83fbfc41c04c2016fa10ef3d2f", 427},
    {"floor_ceil",
     "begin SHOWMESSAGE(IntToStr(Floor(-2.5)) + IntToStr(Ceil(-2.5)) + IntToStr(Floor(2.7)) + IntToStr(Ce"
     "il(2.1)) + IntToStr(Floor(3))); end.",
     "010000000044000047",
     "915ba94cc1abe9d6dd2cd6d5d052de826dcc06096392e4beb3fa99fd8c845e90", 205},
    {"power_exp_ln_trig",
     "begin SHOWMESSAGE(FloatToStr(Power(2, 10)) + ' ' + FloatToStr(Power(2, 0.5)) + ' ' + FloatToStr(Exp"
     "(1)) + ' ' + FloatToStr(Ln(Exp(2))) + ' ' + FloatToStr(Sin(0)) + FloatToStr(Cos(0)) + ' ' + FloatTo"
     "Str(Pi) + ' ' + FloatToStr(Power(-2, 3))); end.",
     "010000000044000047",
     "ea52bcd31122d6f89a0cdcc61e5ef328b56598bb9343d211b87148bb759d5051", 315},
    {"format_float",
     "begin SHOWMESSAGE(FormatFloat('0.00', 3.14159) + '|' + FormatFloat('#,##0.00', 1234567.891) + '|' +"
     " FormatFloat('0.###', 2.5) + '|' + FormatFloat('000', 7) + '|' + FormatFloat('0.00E+00', 12345) + '"
     "|' + FormatFloat('0;(0);zero', -5) + '|' + FormatFloat('0;(0);zero', 0) + '|' + FormatFloat('\"T=\""
     "0.0\" C\"', 21.25)); end.",
     "010000000044000047",
     "41328180ad1ce0cc772afba93bd201a61742d0e973a7c8678a3e2bef42b2698f", 295},
    {"float_to_str_f",
     "begin SHOWMESSAGE(FloatToStrF(1234.5678, ffFixed, 15, 2) + '|' + FloatToStrF(1234.5678, ffNumber, 1"
     "5, 1) + '|' + FloatToStrF(1234.5678, ffExponent, 4, 2) + '|' + FloatToStrF(1234.5678, ffGeneral, 6,"
     " 0)); end.",
     "010000000044000047",
     "83615295cb567e4e60d7dc9bca0b54808a80e13d5eac4c97a1226652ac291ba6", 257},
    {"bool_to_str",
     "begin SHOWMESSAGE(BoolToStr(True) + ' ' + BoolToStr(False) + ' ' + BoolToStr(True, True) + ' ' + Bo"
     "olToStr(False, 'yes', 'no')); end.",
     "010000000044000047",
     "68ac43ddd6340899af65098d07d72cc458552d4b918e63944a3e16724489765b", 215},
    {"succ_pred",
     "var c: Char; begin c := 'b'; SHOWMESSAGE(IntToStr(Succ(5)) + Pred(c) + IntToStr(Pred(-3))); if Succ"
     "(False) then SHOWMESSAGE('true') end.",
     "0100000000030000010100000002000001020000001036033e3701030000003744000001020000004035000000010400000"
     "044000047",
     "dc4599f9df965ae558e075a3275d9fb49c3af919ca3bcfc6b664ae36f41df246", 318},
    {"trim_left_right",
     "begin SHOWMESSAGE('[' + TrimLeft('  a  ') + '][' + TrimRight('  a  ') + ']'); end.",
     "010000000044000047",
     "4a29c1e10f36878cf910b67549c0fb83e499a310ceb55c78956e25ab20faa503", 211},
    {"string_of_char_left_right",
     "begin SHOWMESSAGE(StringOfChar('-', 5) + LeftStr('abcdef', 3) + RightStr('abcdef', 2) + LeftStr('ab"
     "', 5) + RightStr('ab', 0) + '|'); end.",
     "010000000044000047",
     "cea0540c114419b9f5dceabdf74fbfa5695d8b175dff260632d260bef15c3e2c", 217},
    {"string_replace",
     "begin SHOWMESSAGE(StringReplace('a-b-c', '-', '+', []) + ' ' + StringReplace('a-b-c', '-', '+', [rf"
     "ReplaceAll]) + ' ' + StringReplace('Hello hello', 'HELLO', 'x', [rfReplaceAll, rfIgnoreCase]) + ' '"
     " + StringReplace('abc', '', 'x', [rfReplaceAll])); end.",
     "010000000044000047",
     "271faa0371f02de6e3b6663cd56b7b46541a8c07893fb6b4bc28b3435ad53020", 229},
    {"same_text_compare_text",
     "begin if SameText('ABC', 'abc') and not SameText('ab', 'abc') then SHOWMESSAGE('same'); SHOWMESSAGE"
     "(IntToStr(CompareText('abc', 'ABD')) + ' ' + IntToStr(CompareText('b', 'A')) + ' ' + IntToStr(Compa"
     "reText('a', 'abc'))) end.",
     "010000000040120000000101000000440000010200000044000047",
     "b73fd87fc20767d5a35ce9b456405abed6453b22cd85414b076252f198bf2440", 269},
    {"str_to_int64_float_def",
     "begin SHOWMESSAGE(IntToStr(StrToInt64('9000000000')) + ' ' + IntToStr(StrToInt64('$FFFFFFFFFFFFFFFF"
     "')) + ' ' + FloatToStr(StrToFloatDef('x', 1.5)) + ' ' + FloatToStr(StrToFloatDef(' 2.25', 0))); end"
     ".",
     "010000000044000047",
     "a801a8a416dd63218bcaa848993a9eade6a57ab9e63ba93d1ec0e0513fe01507", 235},
    {"encode_decode_date_time",
     "var t: TDateTime; h, m, s, ms, y, mo, d: Word; begin t := EncodeDate(2023, 3, 15) + (12 * 3600 + 7."
     "25) / 86400; DecodeTime(t, h, m, s, ms); DecodeDate(t, y, mo, d); SHOWMESSAGE(FloatToStr(EncodeDate"
     "(2023, 3, 15)) + ' ' + IntToStr(h) + ':' + IntToStr(m) + ':' + IntToStr(s) + '.' + IntToStr(ms) + '"
     " ' + IntToStr(y) + '/' + IntToStr(mo) + '/' + IntToStr(d)) end.",
     "010000000003000002000003080004010002080001010000004543000209040200020800010200000045430002090403000"
     "208000103000000454300020904040002080001040000004543000209020000030900040500020900010500000045430002"
     "090406000209000106000000454300020904070002090001070000004543000209010800000002010045000001370109000"
     "0003702020045000001370109000000370203004500000137010a000000370204004500000137010b000000370205004500"
     "000137010c000000370206004500000137010c00000037020700450000013744000047",
     "7ab6ff2319e3a14681c29b947d200934450019c83d6a98e6a7e7f4d8b3d29478", 603},
    {"date_time_to_str",
     "begin SHOWMESSAGE(DateTimeToStr(45000.5) + '|' + DateTimeToStr(45000)); end.",
     "010000000044000047",
     "6a1834f56d03f3c7ad82faa02d463ba8025ae84e7977ca58dd2759f0efa381dd", 251},
    // Not from the language tests: every library routine and every operator on variables, so
    // that none is folded away and the pinned code holds every opcode and routine number.
    {"cover_library",
     "var s, t: string; i: Integer; q, r: QWord; d, e: Double; c: Char; b: Boolean; w, h, m, sec, ms: Wor"
     "d; x: Int64; a: array of Integer; dt: TDateTime; begin s := 'a-b'; i := 3; d := 2.5; q := 7; c := '"
     "x'; b := True; x := 5; t := IntToStr(i) + IntToStr(q) + IntToHex(i, 4) + IntToStr(StrToInt(s)) + In"
     "tToStr(StrToIntDef(s, i)) + FloatToStr(d) + FloatToStr(StrToFloat(s)) + Format('%d', [i]) + IntToSt"
     "r(Length(s)) + Copy(s, i, i) + IntToStr(Pos(s, t)) + UpperCase(s) + LowerCase(s) + Trim(s); Delete("
     "s, i, 1); Insert(t, s, i); x := Abs(i); d := Abs(d); x := Round(d); x := Trunc(d); d := Frac(d); d "
     ":= Sqrt(d); x := Sqr(i); d := Sqr(d); x := Min(i, x); x := Max(i, x); r := Min(q, r); r := Max(q, r"
     "); d := Min(d, e); d := Max(d, e); c := Chr(i); b := Odd(i); i := Hi(w); i := Lo(w); dt := Now; dt "
     ":= Date; dt := Time; t := FormatDateTime(s, dt) + DateToStr(dt) + TimeToStr(dt); w := HourOf(dt); w"
     " := MinuteOf(dt); w := SecondOf(dt); i := DayOfWeek(dt); i := RGBToColor(w, w, w); d := Int(d); i :"
     "= Floor(d); i := Ceil(d); d := Power(d, e); d := Exp(d); d := Ln(d); d := Sin(d); d := Cos(d); t :="
     " FormatFloat(s, d) + FloatToStrF(d, ffFixed, i, i) + BoolToStr(b) + TrimLeft(s) + TrimRight(s) + St"
     "ringOfChar(c, i) + StringReplace(s, t, s, [rfReplaceAll]) + LeftStr(s, i) + RightStr(s, i); b := Sa"
     "meText(s, t); i := CompareText(s, t); x := StrToInt64(s); d := StrToFloatDef(s, d); dt := EncodeDat"
     "e(w, w, w); DecodeTime(dt, h, m, sec, ms); t := DateTimeToStr(dt); SetLength(s, i); SetLength(a, i)"
     "; SHOWMESSAGE(t) end.",
     "010000000003000001010000000302000102000000030500010300000003030001040000000307000105000000030800010"
     "6000000030e0002020045000001020300450100013702020001070000000108000000450200033702000045030001450000"
     "013702000002020045040002450000013702050045050001370200004506000145050001370109000000010a00000002020"
     "045070003370200004508000145000001370200000202000202004509000337020000020100450a00024500000137020000"
     "450d000137020000450e000137020000450f0001370301000400000200000202000105000000450b0003090400000201000"
     "20000020200450c00030902020045100001030e000205004511000103050002050045120001030e0002050045130001030e"
     "00020500451400010305000205004515000103050002020045160001030e0002050045170001030500020200020e0045180"
     "002030e00020200020e0045190002030e00020300020400451a0002030400020300020400451b0002030400020500020600"
     "451c0002030500020500020600451d0002030500020200451e0001030700020200451f0001030800020900010b000000452"
     "00002030200020900010b000000452100020302004522000003100045230000031000452400000310000200000210004525"
     "0002021000452600013702100045270001370301000210004528000103090002100045290001030900021000452a0001030"
     "900021000452b0001030200020900360102090036010209003601452c0003030200020500452d0001030500020500452e00"
     "01030200020500452f000103020002050002060045300002030500020500453100010305000205004532000103050002050"
     "0453300010305000205004534000103050002000002050045350002020500010c0000000202000202004536000437020800"
     "453700013702000045380001370200004539000137020700020200453a0002370200000201000200000105000000453b000"
     "437020000020200453c000237020000020200453d000237030100020000020100453e0002030800020000020100453f0002"
     "03020002000045400001030e000200000205004541000203050002090002090002090045420003031000021000031100040"
     "a00021100010a0000004543000209040b0002110001050000004543000209040c00021100010c0000004543000209040d00"
     "02110001010000004543000209021000454400010301000400000200000202004545000209040f000202004802010044000"
     "047",
     "8cb13fc314c6abdbb4404ed16cc233d7c2ea3ac0f3e666c1f335fbad8705f39d", 1970},
    {"cover_operators",
     "var g: Integer; procedure P; begin Inc(g); g := g + 1 end; function F: Integer; begin Result := g e"
     "nd; var i, j: Integer; q, r: QWord; d, e: Double; sg: Single; s, t: string; b: Boolean; begin i := "
     "-i; b := not b; b := i <> j; q := q mod r; b := q < r; b := q <= r; b := q >= r; b := q > r; d := d"
     " + e; d := d - e; d := d * e; d := d / e; d := -d; b := d = e; b := d <> e; b := d < e; b := d <= e"
     "; b := d > e; b := d >= e; d := i; d := q; sg := d; b := s = t; b := s <> t; b := s < t; b := s <= "
     "t; b := s > t; b := s >= t; P; F; UpperCase(s); if b then SHOWMESSAGE(s) end.",
     "0201001b3606030100020a001d030a000201000202001f030a000203000204001503030002030002040024030a000203000"
     "2040025030a0002030002040027030a0002030002040026030a000205000206002803050002050002060029030500020500"
     "0206002a0305000205000206002b0305000205002c0305000205000206002d030a000205000206002e030a0002050002060"
     "02f030a0002050002060030030a0002050002060031030a0002050002060032030a00020100330305000203003403050002"
     "05003503070002080002090038030a0002080002090039030a000208000209003a030a000208000209003b030a000208000"
     "209003c030a000208000209003d030a0043010043020042020800450d000142020a00402501000002080044000047|07000"
     "005000001000000000f36060905000001000000000f360606000047|05000003000047",
     "0017ac9d4cbccc0d020e5c14e6dcd33c16fb6124aa3a07a96100cc41ae81abc1", 1059},
};

// The rule editor's default text compiled against the check's bindings, the whole stored form.
inline constexpr const char* kDefaultRuleStoredHex =
    "565852430100380300000900000000000000200000000000ffff00000000000000ff0000000000000000bc02000000000000"
    "002c01000000000000000000ff00000000000000000000000000000000800000000000000064000000000000000400000022"
    "000000500052004f0043004500440055005200450020005300450054005f00420052005500530048005f0043004f004c004f"
    "00520028004c004f004e00470049004e005400290001000000000021000000500052004f0043004500440055005200450020"
    "005300450054005f0046004f004e0054005f0043004f004c004f00520028004c004f004e00470049004e0054002900010000"
    "00000028000000460055004e004300540049004f004e0020004700450054005f00560041004c00550045005f005500310036"
    "002800560041005200200057004f005200440029003a0042004f004f004c00450041004e0001000000010124000000460055"
    "004e004300540049004f004e0020005300450054005f00560041004c00550045005f00550031003600280057004f00520044"
    "0029003a0042004f004f004c00450041004e0001000000000101000000040000004d00410049004e00000000000000000100"
    "000000000000b200000001000000004400000100000000440100040000440200403000000001010000004400000102000000"
    "4401003fa2000000020000010300000022404e00000001000000004400000102000000440100020000010400000020406c00"
    "00000100000000440000010500000044010002000001040000002340880000000200000103000000213f8d00000001060000"
    "0040a20000000100000000440000010700000044010002000001080000000f36034403004247100000000000000004000000"
    "030000000800000005000000030000001000000006000000030000001b000000080000000700000023000000090000000700"
    "0000300000000d000000070000003e0000000f0000000b00000046000000100000000b0000004e0000001200000007000000"
    "5c000000140000000b00000064000000150000000b0000006c000000170000000700000092000000190000000b0000009a00"
    "00001a0000000b000000a20000001d00000003000000b10000001e000000040000007ac486c63f2b7334995a0e2a6cf2f4f3"
    "5c12d050c7080e744b6bbf89844a083c";
// clang-format on

}  // namespace vx::rules::testing
