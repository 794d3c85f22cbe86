#pragma once

#include <string>
#include <vector>

#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>

#include "JanelaDeTeste.h"

// The day "Corrigir" is tested on, on the server's (JanelaComBanco) or the in-memory tables
// (JanelaEmMemoria): the printer's first reduction, COO 50, so the day's coupons are those
// numbered 0 to 49. The tables are given and read back through the three functions below.
template <class Base>
class CorrigirDeTeste : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        Executar("INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, CRZ, COO, gt, gtInicial) "
                 "VALUES (1, 1, 'BE01', '2017-01-13', 1, 50, 0, 0)");
    }
    // Rows given as INSERT statements.
    virtual void Executar(const std::string& sql) = 0;
    // "idItem|valUn|valAcrecimo|valDesconto|subTotal" of each item, by idItem, as the server reads them.
    virtual std::vector<std::string> Linhas() = 0;
    // The reduction differs from the window's computed totals by the amounts given.
    virtual void Diferencas(Currency canc, Currency desc, Currency acres, Currency liquido) = 0;

    void Cupom(int id, const std::string& stMov, const std::string& numero = "BE01", int numNF = -1) {
        Executar("INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, stMov) VALUES (" +
                 std::to_string(id) + ", 'CF', '" + numero + "', " + std::to_string(numNF < 0 ? id : numNF) + ", " +
                 std::to_string(id) + ", " + stMov + ")");
    }

    // Items as "(idItem, idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, cancelado)".
    void Itens(const std::string& valores) {
        Executar("INSERT INTO itens (idItem, idMovimentacao, qtde, valUn, valAcrecimo, valDesconto, subTotal, "
                 "cancelado) VALUES " +
                 valores);
    }
};

// Two coupons, one correction of each kind: cancellations on item 5, the rest on item 3. `Corrigir`
// is a CorrigirDeTeste on its tables.
template <class Corrigir>
class CorrecaoSeguraDe : public Corrigir {
protected:
    void SetUp() override {
        Corrigir::SetUp();
        this->Cupom(1, "'E'");
        this->Cupom(2, "'C'");
        this->Itens("(1, 1, 3, 1, 0, 0, 3, 'N'), (2, 2, 0.5, 10, 0, 0, 5, 'N'), (3, 1, 1, 10, 1, 1, 10, 'N'),"
                    "(4, 1, 2, 20, 2, 2, 40, 'N'), (5, 1, 0.25, 8, 0, 0, 2, 'S')");
        antes_ = this->Linhas();
    }
    void Preparar() {
        this->j.Button1->click();
        this->Diferencas(Centavos(10), Centavos(20), Centavos(30), Centavos(40));
        this->j.Button1->click();
        ASSERT_TRUE(this->caixas.Todas().empty()) << this->caixas.Textos().join("|").toStdString();
    }
    const std::vector<std::string> escrito_{"1|1.0000|0.00|0.00|3.00", "2|10.0000|0.00|0.00|5.00",
                                            "3|10.3000|1.30|1.20|10.00", "4|20.0000|2.00|2.00|40.00",
                                            "5|8.4000|0.00|0.00|2.00"};
    std::vector<std::string> antes_;
};
