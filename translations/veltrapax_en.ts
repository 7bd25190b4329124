<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>vx::HelpPage</name>
    <message>
        <source>帮助页面的地址可在设置文件 %1 中以 %2 修改。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>帮助页面的地址无效：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>找不到帮助页面：%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法在浏览器中打开帮助页面：%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
