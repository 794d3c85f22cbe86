#pragma once

#include <vector>

#include <QAbstractTableModel>
#include <QColor>

#include "Confronto.h"
#include "ModeloPeriodo.h"

// The tables of "Confronto com o arquivo da impressora": one row per reduction, and the findings
// of coupons and of items, one row each.

// The background of a finding that moves a total, so that what explains a difference stands out.
inline const QColor clExplica(255, 236, 179);

enum ColunaDaReducao {
    rCrz,
    rData,
    rSituacao,
    rCooArquivo,
    rCooBanco,
    rRegra,
    rAchados,
    rDiferenca,  // "Filtrar"'s difference (reduction less items), five
    rNaReducao = rDiferenca + kTotais,
    rNaoSoma,
    kColunasDaReducao
};

enum ColunaDoAchado {
    aCrz,
    aData,
    aAchado,
    aCoo,
    aCcf,
    aItem,
    aArquivo,
    aBanco,
    aEfeito,
    kColunasDoAchado = aEfeito + kTotais
};

// What sorting compares: numbers as numbers, dates as dates.
inline constexpr int kPapelOrdemDoConfronto = Qt::UserRole;
// Where a finding is, for the window to show one reduction's or one coupon's: "CRZ/COO", as "5/12".
inline constexpr int kPapelLugarDoConfronto = Qt::UserRole + 1;

// "confere", "difere", "falta no banco" or "falta no arquivo".
QString SituacaoDaReducao(const DiaConfrontado& d);

// A reduction's whole confrontation in a line: its situation and its findings counted by kind,
// "difere: 1 cupom falta no banco, 3 itens faltam no banco".
QString TextoDoArquivo(const DiaConfrontado& d);
// The period table's marks of a confrontation's reductions: TextoDoArquivo, and each finding (the
// stored coupon totals apart) as the hint.
ModeloPeriodo::MarcasDoArquivo MarcasDoArquivo(const Confronto& c);

// The reductions of a confrontation.
class ModeloReducoesConfrontadas : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    // Shows `c`'s reductions; it must outlive the model's use of it, or be replaced first.
    void Mostrar(const Confronto* c);
    const DiaConfrontado* Dia(int linha) const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel = Qt::DisplayRole) const override;

private:
    const Confronto* c_ = nullptr;
};

// The findings of one level (coupons or items) of every reduction of a confrontation.
class ModeloAchados : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ModeloAchados(NivelDoAchado nivel, QObject* pai = nullptr) : QAbstractTableModel(pai), nivel_(nivel) {}
    void Mostrar(const Confronto* c);

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& i, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation o, int papel = Qt::DisplayRole) const override;

private:
    struct Linha {
        const DiaConfrontado* dia;
        const Achado* achado;
    };
    NivelDoAchado nivel_;
    std::vector<Linha> linhas_;
};
